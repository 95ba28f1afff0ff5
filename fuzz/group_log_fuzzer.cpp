// Any text given as a capture log parses or is refused with a reason naming a line of it; what
// parses writes back as a log that parses to the same groups. Any text given as an RDS Spy
// report parses to a PS of at most eight characters or is refused with a reason.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <group_log.hpp>
#include <spy_report.hpp>
#include <string>

namespace {

constexpr size_t kPsChars = 8;

void check(bool ok) {
    if (!ok) __builtin_trap();
}

// The log as RDS Surveyor writes one: a frequency comment whenever the frequency changes.
std::string written(const rdslog::GroupLog &log) {
    std::string out;
    uint32_t frequency = 0;
    char line[32];
    for (const rdslog::LoggedGroup &g : log.groups) {
        if (g.frequencyKHz != frequency) {
            std::snprintf(line, sizeof line, "%% Freq %u\n", g.frequencyKHz);
            out += line;
            frequency = g.frequencyKHz;
        }
        for (int k = 0; k < 4; ++k) {
            if ((g.missing >> k) & 1u) {
                out += "----";
            } else {
                std::snprintf(line, sizeof line, "%04X", g.blocks[k]);
                out += line;
            }
            out += k == 3 ? "\n" : " ";
        }
    }
    return out;
}

void checkGroupLog(std::string_view text) {
    std::string error;
    const auto log = rdslog::parseGroupLog(text, &error);
    if (!log) {
        check(error.compare(0, 5, "line ") == 0);
        return;
    }
    for (const rdslog::LoggedGroup &g : log->groups) {
        check(g.missing <= 0x0F);
        for (int k = 0; k < 4; ++k)
            if ((g.missing >> k) & 1u) check(g.blocks[k] == 0);
    }
    const auto again = rdslog::parseGroupLog(written(*log), &error);
    check(again.has_value() && again->groups.size() == log->groups.size());
    for (size_t i = 0; i < log->groups.size(); ++i) {
        const rdslog::LoggedGroup &a = log->groups[i];
        const rdslog::LoggedGroup &b = again->groups[i];
        check(a.missing == b.missing && a.frequencyKHz == b.frequencyKHz);
        for (int k = 0; k < 4; ++k) check(a.blocks[k] == b.blocks[k]);
    }
    check(log->completeCount() <= log->groups.size());
}

void checkSpyReport(std::string_view text) {
    std::string error;
    const auto report = rdslog::parseSpyReport(text, &error);
    if (!report) {
        check(!error.empty());
        return;
    }
    check(report->ps.size() <= kPsChars);
    for (const std::u16string &line : report->history)
        for (char16_t c : line) check(c <= 0xFF && c != u'\n');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    checkGroupLog(text);
    checkSpyReport(text);
    return 0;
}
