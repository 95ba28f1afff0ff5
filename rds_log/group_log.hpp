// Reads captured RDS group logs: RDS Spy (.spy) and RDS Surveyor (.rds) hex-group files, one
// group per line as four hexadecimal blocks A B C D, "----" for a block not received.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rdslog {

struct LoggedGroup {
    uint16_t blocks[4] = {0, 0, 0, 0};  // A, B, C, D; 0 where missing
    uint8_t missing = 0;                // bit k set: block k was not received
    uint32_t frequencyKHz = 0;          // the receiver's frequency when known, else 0
    bool complete() const { return missing == 0; }
};

struct GroupLog {
    std::vector<LoggedGroup> groups;
    size_t completeCount() const;
};

// Parses the text of a log. Lines that are neither a group nor a header/comment are an error,
// reported as "line N: reason" in *error.
std::optional<GroupLog> parseGroupLog(std::string_view text, std::string *error);

// The largest log read: about 19 hours of groups at the real rate, well above the captures of
// a session at a receiver.
inline constexpr size_t kMaxGroupLogBytes = 16 * 1024 * 1024;

// Reads and parses a regular file of at most kMaxGroupLogBytes; *error names the file on
// failure: "PATH: is not a regular file (a FIFO or a device)", "PATH: is larger than 16 MiB",
// "PATH: line N: ...".
std::optional<GroupLog> readGroupLog(const std::string &path, std::string *error);

}  // namespace rdslog
