// Reads the summary that RDS Spy writes of a session (*.rdsspy-report.txt): the programme
// service name it settled on and the radiotexts of its history.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rdslog {

struct SpyReport {
    std::u16string ps;                    // the "PS   = " line, eight characters
    std::vector<std::u16string> history;  // the "RT History:" texts, without their times
};

// Parses the text of a report. Each byte becomes one character (the reports are Windows-1250;
// their ASCII part reads the same as RDS characters). An error when the PS line is missing.
std::optional<SpyReport> parseSpyReport(std::string_view text, std::string *error);

// Reads and parses a file; *error names the file on failure.
std::optional<SpyReport> readSpyReport(const std::string &path, std::string *error);

}  // namespace rdslog
