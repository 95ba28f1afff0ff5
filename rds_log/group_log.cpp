/*
 * Parses captured group logs line by line into a GroupLog, giving up at the first malformed group
 * line. readGroupLog() loads the file within the size limit and hands the text to parseGroupLog(),
 * which takes the format from the first non-blank line and carries the latest tuned frequency
 * forward into the groups that follow. Failures come back as nullopt with a reason, to which
 * readGroupLog() adds the path; the error pointer may be null in both.
 */
#include "group_log.hpp"

#include "regular_file.hpp"

namespace rdslog {
namespace {

bool parseHexBlock(std::string_view word, uint16_t *value) {
    // With exactly four digits v cannot exceed 0xFFFF, so the narrowing below loses nothing.
    // *value is left alone on failure.
    if (word.size() != 4) return false;
    uint32_t v = 0;
    for (char c : word) {
        uint32_t d;
        if (c >= '0' && c <= '9') {
            d = static_cast<uint32_t>(c - '0');
        } else if (c >= 'A' && c <= 'F') {
            d = static_cast<uint32_t>(c - 'A' + 10);
        } else if (c >= 'a' && c <= 'f') {
            d = static_cast<uint32_t>(c - 'a' + 10);
        } else {
            return false;
        }
        v = v * 16 + d;
    }
    *value = static_cast<uint16_t>(v);
    return true;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    // Lines are split at the line feed only, so a file with CRLF endings still has its carriage
    // return here.
    while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// "% Freq 102300, ..." in RDS Surveyor logs: the receiver was (re)tuned.
std::optional<uint32_t> frequencyOf(std::string_view comment) {
    constexpr std::string_view key = "% Freq ";
    if (comment.substr(0, key.size()) != key) return std::nullopt;
    uint32_t f = 0;
    size_t i = key.size();
    bool any = false;
    for (; i < comment.size() && comment[i] >= '0' && comment[i] <= '9'; ++i) {
        f = f * 10 + static_cast<uint32_t>(comment[i] - '0');
        any = true;
    }
    if (!any) return std::nullopt;
    return f;
}

// frequency="101.9" in RDS Spy's header: MHz with one or two decimals.
uint32_t headerFrequencyOf(std::string_view header) {
    constexpr std::string_view key = "frequency=\"";
    const size_t at = header.find(key);
    if (at == std::string_view::npos) return 0;
    // For "101.9" the whole digits give 1000, 10000 and 101000; after the point scale drops to 100
    // and the 9 adds 900, making 101900. Once scale has reached 1, a further decimal makes the
    // result 0.
    uint32_t kHz = 0, scale = 1000;
    bool any = false, point = false;
    for (size_t i = at + key.size(); i < header.size() && header[i] != '"'; ++i) {
        const char c = header[i];
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9' && (!point || scale > 1)) {
            const auto d = static_cast<uint32_t>(c - '0');
            if (point) {
                scale /= 10;
                kHz += d * scale;
            } else {
                kHz = kHz * 10 + d * 1000;
            }
            any = true;
        } else {
            return 0;
        }
        // Tested after each character, which also keeps a long run of digits from overflowing kHz.
        if (kHz > 1000000) return 0;  // no FM frequency
    }
    return any ? kHz : 0;
}

}  // namespace

size_t GroupLog::completeCount() const {
    size_t n = 0;
    for (const auto &g : groups) n += g.complete() ? 1 : 0;
    return n;
}

std::optional<GroupLog> parseGroupLog(std::string_view text, std::string *error) {
    GroupLog log;
    uint32_t frequency = 0;
    size_t lineNumber = 0;
    bool first = true;
    while (!text.empty()) {
        size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        // The last line may lack a newline; npos + 1 would wrap to 0 and the same text would be
        // parsed for ever.
        text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
        // Counted before blank lines are skipped, so that the number in an error matches the line
        // in the file.
        ++lineNumber;
        line = trim(line);
        if (line.empty()) continue;
        if (first) {
            first = false;
            if (line.front() == '<') {
                log.format = GroupLogFormat::RdsSpy;
                log.headerFrequencyKHz = headerFrequencyOf(line);
            } else if (line.front() == '%') {
                log.format = GroupLogFormat::RdsSurveyor;
            }
        }
        if (line.front() == '<') continue;  // RDS Spy's header
        if (line.front() == '%') {
            // A comment without a readable frequency leaves the current one in force.
            if (auto f = frequencyOf(line)) frequency = *f;
            continue;
        }
        LoggedGroup g;
        g.frequencyKHz = frequency;
        std::string_view rest = line;
        for (int k = 0; k < 4; ++k) {
            rest = trim(rest);
            // On a line with too few blocks the word is empty here, fails parseHexBlock() and is
            // reported under its letter: "1234 5678" fails at block C.
            std::string_view word = rest.substr(0, rest.find_first_of(" \t"));
            rest.remove_prefix(word.size());
            if (word == "----") {
                // The block itself keeps its default 0. With B and D not received, bits 1 and 3
                // are set and missing is 10.
                g.missing = static_cast<uint8_t>(g.missing | (1u << k));
            } else if (!parseHexBlock(word, &g.blocks[k])) {
                if (error != nullptr)
                    *error = "line " + std::to_string(lineNumber) + ": block " +
                             std::string(1, static_cast<char>('A' + k)) +
                             " is not four hexadecimal digits or ----";
                return std::nullopt;
            }
        }
        rest = trim(rest);
        // Text after the fourth block that does not start with '@' is ignored, not an error.
        if (!rest.empty() && rest.front() == '@') g.time = std::string(trim(rest.substr(1)));
        log.groups.push_back(std::move(g));
    }
    return log;
}

std::optional<GroupLog> readGroupLog(const std::string &path, std::string *error) {
    std::string content;
    const FileRead read = readRegularFile(path, kMaxGroupLogBytes, &content);
    if (read != FileRead::Ok) {
        if (error != nullptr) *error = path + ": " + describeFileRead(read, kMaxGroupLogBytes);
        return std::nullopt;
    }
    std::string reason;
    auto log = parseGroupLog(content, &reason);
    if (!log && error != nullptr) *error = path + ": " + reason;
    return log;
}

}  // namespace rdslog
