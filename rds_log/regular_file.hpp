// Reads a whole file that a user names (a station file, a captured group log) with a bound on
// its size. Only regular files are read: a FIFO can block forever before it yields a byte and a
// device such as /dev/zero never ends.
#pragma once

#include <cstddef>
#include <string>

namespace rdslog {

enum class FileRead {
    Ok,
    CannotOpen,  // missing, unreadable, or a socket
    Directory,
    NotRegular,  // a FIFO or a device
    TooLarge,    // more than maxBytes, whatever its size said when it was opened
    ReadFailed,
};

// Reads the file at path into *text when it is a regular file of at most maxBytes. Never
// blocks on a FIFO: the file is opened without waiting for a writer and rejected by its type.
FileRead readRegularFile(const std::string &path, size_t maxBytes, std::string *text);

// "is a directory", "is not a regular file (a FIFO or a device)", "is larger than 16 MiB", ...
// for a result other than Ok; maxBytes is the limit that was given.
std::string describeFileRead(FileRead result, size_t maxBytes);

}  // namespace rdslog
