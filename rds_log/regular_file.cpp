#include "regular_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>

namespace rdslog {
namespace {

#if defined(_WIN32)
// The C library's POSIX-like calls under their Windows names; files are read in binary mode,
// and there are no FIFOs that an open could wait on.
using FileStat = struct _stat64;
int openForReading(const std::string &path) {
    return ::_open(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}
int statOf(int fd, FileStat *st) {
    return ::_fstat64(fd, st);
}
bool isDirectoryPath(const std::string &path) {
    FileStat st{};
    return ::_stat64(path.c_str(), &st) == 0 && (st.st_mode & _S_IFMT) == _S_IFDIR;
}
int readSome(int fd, char *buffer, size_t bytes) {
    return ::_read(fd, buffer, static_cast<unsigned>(std::min<size_t>(bytes, INT32_MAX)));
}
void closeFile(int fd) {
    ::_close(fd);
}
#else
using FileStat = struct stat;
int openForReading(const std::string &path) {
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer. It changes
    // nothing for the regular files that are read.
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
}
int statOf(int fd, FileStat *st) {
    return ::fstat(fd, st);
}
bool isDirectoryPath(const std::string &) {
    return false;  // open succeeds on a directory; fstat tells
}
ssize_t readSome(int fd, char *buffer, size_t bytes) {
    return ::read(fd, buffer, bytes);
}
void closeFile(int fd) {
    ::close(fd);
}
#endif

constexpr size_t kReadBlockBytes = 64 * 1024;
constexpr size_t kBytesPerKiB = 1024;
constexpr size_t kBytesPerMiB = kBytesPerKiB * 1024;

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) closeFile(fd_);
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

std::string sizeText(size_t bytes) {
    if (bytes % kBytesPerMiB == 0) return std::to_string(bytes / kBytesPerMiB) + " MiB";
    if (bytes % kBytesPerKiB == 0) return std::to_string(bytes / kBytesPerKiB) + " KiB";
    return std::to_string(bytes) + " bytes";
}

}  // namespace

FileRead readRegularFile(const std::string &path, size_t maxBytes, std::string *text) {
    const FileDescriptor fd(openForReading(path));
    if (fd.get() < 0) return isDirectoryPath(path) ? FileRead::Directory : FileRead::CannotOpen;
    FileStat st{};
    if (statOf(fd.get(), &st) != 0) return FileRead::ReadFailed;
    if (S_ISDIR(st.st_mode)) return FileRead::Directory;
    if (!S_ISREG(st.st_mode)) return FileRead::NotRegular;
    if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > maxBytes)
        return FileRead::TooLarge;

    // The size is only a hint (the file may grow, /proc files say 0): room for one byte beyond
    // the limit tells whether there is more.
    std::string out(std::min(static_cast<size_t>(st.st_size), maxBytes) + 1, '\0');
    size_t used = 0;
    while (true) {
        if (used == out.size()) {
            if (used > maxBytes) return FileRead::TooLarge;
            out.resize(std::min(std::max(kReadBlockBytes, 2 * used), maxBytes + 1));
        }
        const auto n = readSome(fd.get(), out.data() + used, out.size() - used);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return FileRead::ReadFailed;
        if (n == 0) break;
        used += static_cast<size_t>(n);
    }
    if (used > maxBytes) return FileRead::TooLarge;
    out.resize(used);
    *text = std::move(out);
    return FileRead::Ok;
}

std::string describeFileRead(FileRead result, size_t maxBytes) {
    switch (result) {
        case FileRead::Ok:
            break;
        case FileRead::CannotOpen:
            return "cannot be opened";
        case FileRead::Directory:
            return "is a directory";
        case FileRead::NotRegular:
            return "is not a regular file (a FIFO or a device)";
        case FileRead::TooLarge:
            return "is larger than " + sizeText(maxBytes);
        case FileRead::ReadFailed:
            return "cannot be read";
    }
    return "read";
}

}  // namespace rdslog
