/*
 * Tests decodeAfCode, which turns one alternative-frequency byte and an LF/MF flag into a kind, a
 * frequency in kHz and a count. Two tests run tables of expected results through one shared
 * comparison. A third feeds a complete list in order, because what a byte means can depend on the
 * byte before it. The last takes its expectations from RDS Spy reports and its input from captures
 * of the same stations, and skips itself when no station has both.
 */
#include "alt_frequency_codes.hpp"

#include <gtest/gtest.h>

#include <bit_field.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "reference_files.hpp"

namespace rdstest {
namespace {

using tavrin::rds::AfCode;
using tavrin::rds::AfCodeKind;
using tavrin::rds::decodeAfCode;

// Gives a kind as text, so that a failed comparison prints a name and not a bare number. A value
// outside the listed kinds leaves the switch and reads "?".
const char *kindName(AfCodeKind kind) {
    switch (kind) {
        case AfCodeKind::NotUsed:
            return "NotUsed";
        case AfCodeKind::Frequency:
            return "Frequency";
        case AfCodeKind::Filler:
            return "Filler";
        case AfCodeKind::NotAssigned:
            return "NotAssigned";
        case AfCodeKind::Count:
            return "Count";
        case AfCodeKind::LfMfFollows:
            return "LfMfFollows";
    }
    return "?";
}

// One input and its full expected answer. A field that has no meaning for the kind is expected to
// be 0: a Count row has kHz 0, a Frequency row has count 0.
struct CodeCase {
    int code;
    bool lfMf;
    AfCodeKind kind;
    uint32_t kHz;
    int count;
};

// Uses only non-fatal expectations, so a wrong row is reported with its code and the rows after it
// still run.
void expectCode(const CodeCase &c) {
    const AfCode got = decodeAfCode(static_cast<uint8_t>(c.code), c.lfMf);
    const std::string what = "code " + std::to_string(c.code) + (c.lfMf ? " (LF/MF)" : "");
    EXPECT_STREQ(kindName(got.kind), kindName(c.kind)) << what;
    EXPECT_EQ(got.kHz, c.kHz) << what;
    EXPECT_EQ(int{got.count}, c.count) << what;
}

// Worked examples A and B of af-codes.md, code by code, and its LF/MF check values.
TEST(DecodeAfCode, GivesTheWorkedExamples) {
    // FM rows follow 87500 + 100 x code, so code 12 gives 88700 kHz. LF/MF rows step by 9 kHz in
    // two runs: codes 1 to 15 from 153, codes from 16 on from 531, so code 24 gives 531 + 8 x 9 =
    // 603.
    const CodeCase cases[] = {
        // Example A: five AFs, one of them on MF.
        {229, false, AfCodeKind::Count, 0, 5},
        {12, false, AfCodeKind::Frequency, 88700, 0},
        {95, false, AfCodeKind::Frequency, 97000, 0},
        {140, false, AfCodeKind::Frequency, 101500, 0},
        {201, false, AfCodeKind::Frequency, 107600, 0},
        {250, false, AfCodeKind::LfMfFollows, 0, 0},
        {24, true, AfCodeKind::Frequency, 603, 0},
        {205, false, AfCodeKind::Filler, 0, 0},
        // Example B, tuned to 89.3 MHz.
        {230, false, AfCodeKind::Count, 0, 6},
        {18, false, AfCodeKind::Frequency, 89300, 0},
        {75, false, AfCodeKind::Frequency, 95000, 0},
        {142, false, AfCodeKind::Frequency, 101700, 0},
        {13, false, AfCodeKind::Frequency, 88800, 0},
        {151, false, AfCodeKind::Frequency, 102600, 0},
        {15, false, AfCodeKind::Frequency, 89000, 0},
        {228, false, AfCodeKind::Count, 0, 4},
        {120, false, AfCodeKind::Frequency, 99500, 0},
        // The LF/MF table's check values.
        {1, true, AfCodeKind::Frequency, 153, 0},
        {2, true, AfCodeKind::Frequency, 162, 0},
        {15, true, AfCodeKind::Frequency, 279, 0},
        {16, true, AfCodeKind::Frequency, 531, 0},
        {17, true, AfCodeKind::Frequency, 540, 0},
        {135, true, AfCodeKind::Frequency, 1602, 0},
    };
    for (const CodeCase &c : cases) expectCode(c);
}

// The edges of each range, both meanings.
TEST(DecodeAfCode, SplitsTheCodesAtTheTablesEdges) {
    // Neighbouring codes stand on both sides of a boundary: 204 is the last FM frequency (87500 +
    // 20400 = 107900), 205 is filler, 206 is unassigned. A count is the code minus 224, so 249
    // means 25. With the flag set, 205 and 250 lose their FM meaning and are expected to be
    // unassigned.
    const CodeCase cases[] = {
        {0, false, AfCodeKind::NotUsed, 0, 0},          {1, false, AfCodeKind::Frequency, 87600, 0},
        {204, false, AfCodeKind::Frequency, 107900, 0}, {205, false, AfCodeKind::Filler, 0, 0},
        {206, false, AfCodeKind::NotAssigned, 0, 0},    {223, false, AfCodeKind::NotAssigned, 0, 0},
        {224, false, AfCodeKind::Count, 0, 0},          {225, false, AfCodeKind::Count, 0, 1},
        {249, false, AfCodeKind::Count, 0, 25},         {250, false, AfCodeKind::LfMfFollows, 0, 0},
        {251, false, AfCodeKind::NotAssigned, 0, 0},    {255, false, AfCodeKind::NotAssigned, 0, 0},
        {0, true, AfCodeKind::NotAssigned, 0, 0},       {136, true, AfCodeKind::NotAssigned, 0, 0},
        {205, true, AfCodeKind::NotAssigned, 0, 0},     {250, true, AfCodeKind::NotAssigned, 0, 0},
        {255, true, AfCodeKind::NotAssigned, 0, 0},
    };
    for (const CodeCase &c : cases) expectCode(c);
}

// Method A as a receiver reads it: a count, then that many AFs, a 250 making the next code an
// LF/MF one, filler at the end. Worked example A gives 88.7, 97.0, 101.5, 107.6 MHz, 603 kHz.
TEST(DecodeAfCode, ReadsTheMethodAListOfTheWorkedExample) {
    const uint8_t list[] = {229, 12, 95, 140, 201, 250, 24, 205};
    // No count code can give -1, so a list whose count was never recognised fails the check below.
    int announced = -1;
    std::vector<uint32_t> frequencies;
    bool lfMf = false;
    for (const uint8_t code : list) {
        const AfCode af = decodeAfCode(code, lfMf);
        // Updated after the decode, so it applies to the next code, and recomputed for each code,
        // so it lasts for just one: 250 sets it, 24 is read as 603 kHz, and the final 205 is FM
        // filler again.
        lfMf = af.kind == AfCodeKind::LfMfFollows;
        if (af.kind == AfCodeKind::Count) announced = af.count;
        if (af.kind == AfCodeKind::Frequency) frequencies.push_back(af.kHz);
    }
    EXPECT_EQ(announced, 5);
    // Comparing vectors checks the order of sending too; the count, the 250 and the filler must
    // add no entry.
    EXPECT_EQ(frequencies, (std::vector<uint32_t>{88700, 97000, 101500, 107600, 603}));
}

// Compared with the top five bits of block B: the group type times two, plus 1 for version B. Type
// 0 version A is therefore 0.
constexpr int32_t kGroup0A = 0;

// The AF codes of a capture's 0A groups, block C's two bytes each.
std::vector<uint8_t> afCodes(const rdslog::GroupLog &log) {
    std::vector<uint8_t> codes;
    for (const rdslog::LoggedGroup &g : log.groups) {
        if (!g.complete() || tavrin::bitField(g.blocks[1], 11, 5) != kGroup0A) continue;
        // Each byte of block C is a code of its own; the high byte goes first, as it is sent
        // first.
        codes.push_back(static_cast<uint8_t>(tavrin::highByte(g.blocks[2])));
        codes.push_back(static_cast<uint8_t>(tavrin::lowByte(g.blocks[2])));
    }
    return codes;
}

// RDS Spy's report lists each station's AF list: "#13, 93,4 MHz, 104,1 MHz, ...". The codes
// that the stations send decode to that count and those frequencies.
TEST(DecodeAfCode, MatchesTheListsOfRealReceptionsReports) {
    int reports = 0;
    for (const char *station : {"CZ_210E_", "CZ_2205_", "CZ_232D_"}) {
        const std::optional<std::string> report = readSpyReportText(station);
        const std::optional<rdslog::GroupLog> log = readCapture(station);
        if (!report || !log) continue;
        ++reports;
        const size_t listStart = report->find("AF Method A:");
        // Has to be fatal: substr below throws when its start is npos.
        ASSERT_NE(listStart, std::string::npos) << station;
        std::istringstream lines(report->substr(listStart));
        std::string heading, list;
        // The list stands on the line after the heading, so the heading line is read and dropped.
        std::getline(lines, heading);
        std::getline(lines, list);
        const std::regex countPattern(R"(^#(\d+))");
        // The reports write a decimal comma. "93,4 MHz" is captured as 93 and 4 and becomes 93 x
        // 1000 + 4 x 100 = 93400 kHz.
        const std::regex frequencyPattern(R"((\d+),(\d) MHz)");
        std::smatch count;
        ASSERT_TRUE(std::regex_search(list, count, countPattern)) << station << ": " << list;
        std::set<uint32_t> listed;
        for (auto it = std::sregex_iterator(list.begin(), list.end(), frequencyPattern);
             it != std::sregex_iterator(); ++it)
            listed.insert(std::stoul((*it)[1]) * 1000 + std::stoul((*it)[2]) * 100);
        // With an empty set the last loop would compare nothing and the station would pass
        // unchecked.
        ASSERT_FALSE(listed.empty()) << station;

        std::vector<int> counts;
        std::set<uint32_t> decoded;
        for (const uint8_t code : afCodes(*log)) {
            const AfCode af = decodeAfCode(code, false);
            if (af.kind == AfCodeKind::Count) counts.push_back(af.count);
            if (af.kind == AfCodeKind::Frequency) decoded.insert(af.kHz);
        }
        EXPECT_EQ(mostCommon(counts), std::stoi(count[1])) << station;
        // Checked in one direction: each listed frequency must turn up among the decoded ones,
        // while a decoded frequency that the report does not list is no failure.
        for (const uint32_t kHz : listed)
            EXPECT_EQ(decoded.count(kHz), 1u) << station << ": " << kHz << " kHz not sent";
    }
    // Stations without both files are passed over one by one; the test counts as skipped only when
    // none was compared.
    if (reports == 0)
        GTEST_SKIP() << "no RDS Spy reports with their captures in " << FM_CAPTURE_DIR;
}

}  // namespace
}  // namespace rdstest
