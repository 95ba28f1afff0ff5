#include "rbds_call_letters.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <regex>
#include <string>

#include "reference_files.hpp"

namespace rdstest {
namespace {

using tavrin::rds::rbdsCallLetters;

std::string hexPi(uint32_t pi) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", pi);
    return text;
}

// The result as a string, checked against what `storage` holds.
std::string callOf(uint16_t pi) {
    char storage[5];
    std::memset(storage, '?', sizeof storage);
    const std::string_view call = rbdsCallLetters(pi, storage);
    EXPECT_EQ(std::string(storage), std::string(call)) << hexPi(pi) << ": storage";
    return std::string(call);
}

// The station side, as the standard computes a code from four letters: K = 4096, W = 21672,
// then 676 x L2 + 26 x L3 + L4.
uint16_t encodedCall(const std::string &call) {
    const int first = call[0] == 'K' ? 4096 : 21672;
    return static_cast<uint16_t>(first + 676 * (call[1] - 'A') + 26 * (call[2] - 'A') +
                                 (call[3] - 'A'));
}

// ... and rewritten where a nibble in the area or reference places would be zero.
uint16_t transmittedCode(uint16_t code) {
    if ((code & 0x0FFF) == 0) return static_cast<uint16_t>(0xAFA0 | (code >> 12));
    if ((code & 0x00FF) == 0) return static_cast<uint16_t>(0xAF00 | (code >> 8));
    if ((code & 0x0F00) == 0)
        return static_cast<uint16_t>(0xA000 | (code >> 4 & 0x0F00) | (code & 0xFF));
    return code;
}

// rbds-callsign.md section 5 and its edge values, the calculator's values quoted there.
TEST(RbdsCallLetters, GivesTheWorkedExamples) {
    const struct {
        uint16_t pi;
        const char *call;
    } cases[] = {
        {0x1528, "KBYU"}, {0x5528, "WAEY"}, {0x9978, "WHO"},  {0xA528, "KYHS"},
        {0xAF21, "KGLK"}, {0xAFA5, "KYGE"}, {0x1000, "KAAA"}, {0x54A7, "KZZZ"},
        {0x54A8, "WAAA"}, {0x994F, "WZZZ"}, {0x2528, "KIAI"}, {0x3528, "KOBW"},
        {0x4528, "KUDK"}, {0x0123, ""},     {0x9A10, ""},     {0xB001, ""},
    };
    for (const auto &c : cases) EXPECT_EQ(callOf(c.pi), c.call) << hexPi(c.pi);
}

TEST(RbdsCallLetters, UndoesTheRewrittenFormsInTheirOrder) {
    const struct {
        uint16_t pi;
        const char *call;
    } cases[] = {
        // A F A P1: P1 0 0 0, for P1 1..9.
        {0xAFA1, "KAAA"},
        {0xAFA2, "KGBO"},
        {0xAFA3, "KMDC"},
        {0xAFA4, "KSEQ"},
        {0xAFA5, "KYGE"},
        {0xAFA6, "WEHS"},
        {0xAFA7, "WKJG"},
        {0xAFA8, "WQKU"},
        {0xAFA9, "WWMI"},
        // A F P1 P2 otherwise: P1 P2 0 0, a call up to 0x9900. 0xAFA0 is 0xA000, no call.
        {0xAF10, "KAAA"},
        {0xAF98, "WZNC"},
        {0xAF99, "WZWY"},
        {0xAF9A, ""},
        {0xAFA0, ""},
        {0xAFAA, ""},
        {0xAFFF, ""},
        {0xAF00, ""},
        // A P1 P3 P4 otherwise: P1 0 P3 P4.
        {0xA100, "KAAA"},
        {0xA101, "KAAB"},
        {0xA94F, "WWPJ"},
        {0xA950, "WWPK"},
        {0xA0FF, ""},
        {0xAA01, ""},
    };
    for (const auto &c : cases) EXPECT_EQ(callOf(c.pi), c.call) << hexPi(c.pi);
}

// Every four-letter call, encoded and rewritten as a station sends it, decodes back to itself.
TEST(RbdsCallLetters, DecodesEveryFourLetterCallAsTheStationEncodesIt) {
    int mismatches = 0;
    for (const char first : {'K', 'W'}) {
        for (char a = 'A'; a <= 'Z'; ++a) {
            for (char b = 'A'; b <= 'Z'; ++b) {
                for (char c = 'A'; c <= 'Z' && mismatches < 10; ++c) {
                    const std::string call{first, a, b, c};
                    const uint16_t pi = transmittedCode(encodedCall(call));
                    if (callOf(pi) != call) {
                        ++mismatches;
                        ADD_FAILURE()
                            << call << " sent as " << hexPi(pi) << " reads " << callOf(pi);
                    }
                }
            }
        }
    }
}

// Section 3's table, read from the reference: each entry, and no call for the free codes of
// 0x9950..0x99B9 nor for anything above up to 0xA000.
TEST(RbdsCallLetters, GivesEveryThreeLetterCallOfTheReferenceAndNoneElse) {
    const std::optional<std::string> text = readReferenceFile("rbds-callsign.md");
    if (!text) GTEST_SKIP() << "no " << referencePath("rbds-callsign.md");
    std::map<uint32_t, std::string> calls;
    const std::regex entry(R"(\| ([0-9A-F]{4}) \| ([KW][A-Z]{2}) )");
    for (auto it = std::sregex_iterator(text->begin(), text->end(), entry);
         it != std::sregex_iterator(); ++it)
        calls[parseHex((*it)[1].str())] = (*it)[2].str();
    ASSERT_EQ(calls.size(), 72u);
    for (uint32_t pi = 0x9950; pi < 0xA000; ++pi) {
        const auto call = calls.find(pi);
        EXPECT_EQ(callOf(static_cast<uint16_t>(pi)), call != calls.end() ? call->second : "")
            << hexPi(pi);
    }
}

// No call letters below the K range, for network codes or for Canada's and Mexico's codes.
TEST(RbdsCallLetters, GivesNoneOutsideTheUsCodes) {
    int32_t named = 0;
    for (uint32_t pi = 0; pi < 0x1000; ++pi) named += !callOf(static_cast<uint16_t>(pi)).empty();
    for (uint32_t pi = 0xB000; pi <= 0xFFFF; ++pi)
        named += !callOf(static_cast<uint16_t>(pi)).empty();
    EXPECT_EQ(named, 0);
}

// Real stations: KUFX (whose PS shows "KFOX" and song titles) and a Canadian station,
// whose code follows Canada's own allocation.
TEST(RbdsCallLetters, NamesRealStations) {
    const struct {
        const char *capture;
        const char *call;
    } stations[] = {{"US_4569_", "KUFX"}, {"CA_C954_", ""}};
    int read = 0;
    for (const auto &s : stations) {
        const std::optional<rdslog::GroupLog> log = readCapture(s.capture);
        if (!log) continue;
        ++read;
        std::vector<uint16_t> pis;
        for (const rdslog::LoggedGroup &g : log->groups)
            if (g.complete()) pis.push_back(g.blocks[0]);
        const std::optional<uint16_t> pi = mostCommon(pis);
        ASSERT_TRUE(pi.has_value()) << s.capture;
        EXPECT_EQ(callOf(*pi), s.call) << s.capture << " PI " << hexPi(*pi);
    }
    if (read == 0) GTEST_SKIP() << "no captures in " << FM_CAPTURE_DIR;
}

}  // namespace
}  // namespace rdstest
