// Reads captured RDS group logs: RDS Spy (.spy) and RDS Surveyor (.rds) hex-group files, and
// plain text of the same lines without either's header; one group per line as four
// hexadecimal blocks A B C D, "----" for a block not received, optionally followed by
// "@time" as both programs stamp each group.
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
    std::string time;  // the line's time stamp after '@', as written; "" when it has none
    bool complete() const { return missing == 0; }
};

// Told apart by the first line that is not blank: RDS Spy's "<recorder=...>" header, RDS
// Surveyor's "% RDS hexgroups", or a group line (plain).
enum class GroupLogFormat { Plain, RdsSpy, RdsSurveyor };

struct GroupLog {
    GroupLogFormat format = GroupLogFormat::Plain;
    std::vector<LoggedGroup> groups;
    // The frequency="..." attribute (MHz) of an RDS Spy header, in kHz; 0 without one. Kept
    // apart from the groups' frequency, which only RDS Surveyor's "% Freq" lines set.
    uint32_t headerFrequencyKHz = 0;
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
