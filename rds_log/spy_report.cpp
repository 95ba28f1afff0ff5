/*
 * Turns a session report into the station's name and its past radiotexts. readSpyReport loads the
 * whole file and passes its text to parseSpyReport, which walks it line by line with a flag for
 * being inside the history. A missing name is the only parse error, and the reader puts the path
 * before it.
 */
#include "spy_report.hpp"

#include <fstream>
#include <sstream>

namespace rdslog {
namespace {

constexpr std::string_view kPsLine = "PS   = ";
constexpr std::string_view kHistoryHeading = "RT History:";
constexpr size_t kPsChars = 8;

std::u16string widened(std::string_view bytes) {
    std::u16string out;
    // Without the step through unsigned char, a signed char 0xE1 would widen to 0xFFE1 instead of
    // 0x00E1.
    for (char c : bytes) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

std::optional<SpyReport> parseSpyReport(std::string_view text, std::string *error) {
    SpyReport report;
    bool havePs = false, inHistory = false;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline gives npos, which empties the text and so ends the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        if (inHistory) {
            // "hh:mm:ss text", up to the first empty line.
            const size_t space = line.find(' ');
            if (line.empty() || space == std::string_view::npos) {
                inHistory = false;
            } else {
                // Only the first space splits: "12:34:56 Some text" is kept as "Some text".
                report.history.push_back(widened(line.substr(space + 1)));
            }
        } else if (line == kHistoryHeading) {
            inHistory = true;
        } else if (!havePs && line.substr(0, kPsLine.size()) == kPsLine) {
            // Padding spaces stay part of the name; a shorter line gives a shorter name.
            report.ps = widened(line.substr(kPsLine.size(), kPsChars));
            havePs = true;
        }
    }
    if (!havePs) {
        if (error != nullptr) *error = "no PS line";
        return std::nullopt;
    }
    return report;
}

std::optional<SpyReport> readSpyReport(const std::string &path, std::string *error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error != nullptr) *error = path + ": cannot be read";
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::string reason;
    std::optional<SpyReport> report = parseSpyReport(text.str(), &reason);
    if (!report && error != nullptr) *error = path + ": " + reason;
    return report;
}

}  // namespace rdslog
