// Enhanced other networks: 14A variants and 14B into the per-network records, and real
// receptions whose stations cross-reference their sister networks.
#include "other_networks.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <selvor.h>

#include <cstdio>
#include <filesystem>
#include <group_log.hpp>
#include <optional>
#include <string>
#include <vector>

#include "capture_log.hpp"
#include "rds_groups.hpp"
#include "report_sections.hpp"

namespace rdstest {
namespace {

namespace fs = std::filesystem;
using tavrin::rds::MappedFrequency;
using tavrin::rds::OtherNetwork;
using tavrin::rds::OtherNetworks;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Tests the records kept for other networks, one for each PI(ON), as 14A and 14B groups fill them.
// group14A and group14B build the blocks, feed passes them to OtherNetworks::decode, which returns
// true when the group changed something, and small helpers turn a record's arrays into values that
// compare easily. Many tests feed several groups into one object on purpose, so later expectations
// depend on earlier groups. The capture tests decode whole logs and compare the final records with
// report files or values read by hand.
constexpr uint16_t kOtherPi = 0x232F;

// 14A: TP(ON) in block B bit 4, the variant in bits 3-0, PI(ON) in block D.
constexpr Group group14A(int variant, uint16_t c, int tp = 0, uint16_t pi = kOtherPi) {
    // Variant 13 with TP(ON) 1 gives the low bits 11101, or 0x1D. The masks keep an oversized
    // argument out of the type and version bits.
    return {kTestPi, static_cast<uint16_t>(groupCodeBits(14, 0) | (tp & 1) << 4 | (variant & 0xF)),
            c, pi};
}

// 14B: TP(ON) and TA(ON) in block B bits 4 and 3, PI(TN) in C, PI(ON) in D.
constexpr Group group14B(int tp, int ta, uint16_t pi = kOtherPi) {
    // TP(ON) 1 and TA(ON) 1 give 0x18 in the low bits. Block C repeats the tuned PI, which decode
    // compares with block A.
    return {kTestPi, static_cast<uint16_t>(groupCodeBits(14, 1) | (tp & 1) << 4 | (ta & 1) << 3),
            kTestPi, pi};
}

// The first code goes in the high byte: codes(229, 12) is 0xE50C.
constexpr uint16_t codes(uint8_t first, uint8_t second) {
    return static_cast<uint16_t>(first << 8 | second);
}

bool feed(OtherNetworks &eon, const Group &g, uint32_t errorFlags = 0) {
    return eon.decode(g[0], g[1], g[2], g[3], errorFlags);
}

// Copies just the filled part of the array; entries from afCount on mean nothing.
std::vector<uint32_t> afs(const OtherNetwork &n) {
    return {n.afKHz, n.afKHz + n.afCount};
}

// Keeps the order of the record, which matters to the test of the tuned frequency.
std::vector<std::pair<uint32_t, uint32_t>> mapped(const OtherNetwork &n) {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (size_t i = 0; i < n.mappedCount; ++i)
        out.emplace_back(n.mapped[i].tunedKHz, n.mapped[i].otherKHz);
    return out;
}

// The length is given because the eight bytes have no terminator. All eight are copied, received
// or not, so psReceived or psComplete tells whether the name can be relied on.
std::string ps(const OtherNetwork &n) {
    return {reinterpret_cast<const char *>(n.psBytes), 8};
}

TEST(OtherNetworksTest, NetworkStartsUnknown) {
    OtherNetworks eon;
    // The result is true because the group creates the record. Once the network is known, the same
    // variant gives false, as the PTY test below shows.
    EXPECT_TRUE(feed(eon, group14A(15, 0x1234)));  // a variant with nothing we keep
    ASSERT_EQ(eon.count(), 1u);
    const OtherNetwork &n = eon.at(0);
    EXPECT_EQ(n.pi, kOtherPi);
    EXPECT_EQ(n.psReceived, 0);
    EXPECT_EQ(n.pty, -1);
    EXPECT_EQ(n.tp, 0);  // every 14A carries TP(ON)
    // Fields not yet heard hold -1, so that 0 can be a real value. Linkage and PIN use separate
    // flags, as any 16-bit word could be sent.
    EXPECT_EQ(n.ta, -1);
    EXPECT_EQ(n.afAnnounced, -1);
    EXPECT_EQ(n.afCount, 0);
    EXPECT_EQ(n.mappedCount, 0);
    EXPECT_EQ(n.hasLinkage, 0);
    EXPECT_EQ(n.hasPin, 0);
    EXPECT_EQ(eon.find(kOtherPi), &n);
    EXPECT_EQ(eon.find(0x1111), nullptr);
}

TEST(OtherNetworksTest, PsSegmentsFillTheirPositions) {
    struct Case {
        int variant;
        uint8_t mask;
        const char *ps;
    };
    // Variant v fills bytes 2v and 2v+1 and sets the same two bits of the mask: variant 2 sets
    // bits 4 and 5, which is 0x30. The shuffled order shows that the position comes from the
    // variant and not from arrival.
    const Case cases[] = {
        {2, 0x30, "    ZU  "}, {0, 0x33, "R-  ZU  "}, {3, 0xF3, "R-  ZURN"}, {1, 0xFF, "R-  ZURN"}};
    // Shared by all the cases, so the mask grows from one to the next.
    OtherNetworks eon;
    const uint16_t segments[4] = {codes('R', '-'), codes(' ', ' '), codes('Z', 'U'),
                                  codes('R', 'N')};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.variant);
        EXPECT_TRUE(feed(eon, group14A(c.variant, segments[c.variant])));
        const OtherNetwork &n = eon.at(0);
        EXPECT_EQ(n.psReceived, c.mask);
        for (int k = 0; k < 8; ++k) {
            // Bytes not yet received are left out of the comparison; the spaces in the table
            // merely hold their places.
            if ((c.mask >> k & 1) != 0) {
                EXPECT_EQ(n.psBytes[k], c.ps[k]) << k;
            }
        }
    }
    EXPECT_TRUE(eon.at(0).psComplete());
    EXPECT_FALSE(feed(eon, group14A(1, segments[1])));  // the same again changes nothing
    // A changed segment replaces its two bytes at once, while the other six and the full mask
    // stay.
    EXPECT_TRUE(feed(eon, group14A(1, codes('X', 'Y'))));
    EXPECT_EQ(ps(eon.at(0)), "R-XYZURN");
}

// Method A lists of variant 4, two codes a group, as af-codes.md lays them out.
TEST(OtherNetworksTest, AfListsOfVariant4) {
    struct Case {
        const char *what;
        std::vector<uint16_t> pairs;
        // The number the count code announces, which may be more than is kept: the last case
        // announces 3, but 0, 206 and 251 carry no frequency and 250 takes the invalid 136 with
        // it, so two entries remain.
        int announced;
        std::vector<uint32_t> kHz;
    };
    // Codes 1 to 204 mean 87500 + 100 * code kHz, 224 + n announces n entries, 205 is filler, and
    // 250 makes the next code an LF/MF one. In the first case 229 announces 5, 12 gives 88700, and
    // 24 after 250 gives 531 + 9 * (24 - 16) = 603.
    const Case cases[] = {
        {"the worked example with an LF/MF entry",
         {codes(229, 12), codes(95, 140), codes(201, 250), codes(24, 205)},
         5,
         {88700, 97000, 101500, 107600, 603}},
        {"the list coming round again adds nothing",
         {codes(226, 12), codes(95, 205), codes(226, 12), codes(95, 205)},
         2,
         {88700, 97000}},
        {"codes before the count are dropped with the list they belong to",
         {codes(12, 13), codes(225, 95)},
         1,
         {97000}},
        {"a different count starts a new list",
         {codes(226, 12), codes(95, 205), codes(225, 140)},
         1,
         {101500}},
        {"no more entries than the count announced", {codes(225, 12), codes(95, 140)}, 1, {88700}},
        {"224: no AF exists", {codes(226, 12), codes(95, 205), codes(224, 205)}, 0, {}},
        {"unassigned and invalid codes carry nothing",
         {codes(227, 0), codes(206, 251), codes(250, 136), codes(204, 1)},
         3,
         {107900, 87600}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh object for each case, as a list begun by one would run on into the next.
        OtherNetworks eon;
        for (uint16_t pair : c.pairs) feed(eon, group14A(4, pair));
        ASSERT_EQ(eon.count(), 1u);
        EXPECT_EQ(eon.at(0).afAnnounced, c.announced);
        EXPECT_EQ(afs(eon.at(0)), c.kHz);
    }
}

TEST(OtherNetworksTest, MappedFrequenciesOfVariants5To9) {
    struct Case {
        int variant;
        uint16_t c;
        // Also the expected result of decode: a pair that isn't stored changes nothing.
        bool kept;
        uint32_t tuned, other;
    };
    // Code 6 is the tuned 88100 kHz throughout. Variants 5 to 8 read the second code as FM, so 102
    // is 97700; variant 9 reads it as LF/MF, so 135 is 531 + 9 * 119 = 1602. If either code is no
    // frequency, such as 0, 205 or LF/MF 136, the whole pair is dropped.
    const Case cases[] = {
        {5, codes(6, 102), true, 88100, 97700}, {6, codes(6, 108), true, 88100, 98300},
        {7, codes(6, 113), true, 88100, 98800}, {8, codes(6, 118), true, 88100, 99300},
        {9, codes(6, 16), true, 88100, 531},    {9, codes(6, 135), true, 88100, 1602},
        {5, codes(6, 102), false, 0, 0},  // each pair once
        {5, codes(0, 102), false, 0, 0},        {5, codes(6, 205), false, 0, 0},
        {9, codes(6, 136), false, 0, 0},        {9, codes(6, 0), false, 0, 0},
    };
    // Has to live across the rows: the repeated pair is refused only because the first row stored
    // it.
    OtherNetworks eon;
    std::vector<std::pair<uint32_t, uint32_t>> expected;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.variant << " " << std::hex << c.c);
        EXPECT_EQ(feed(eon, group14A(c.variant, c.c)), c.kept);
        if (c.kept) expected.emplace_back(c.tuned, c.other);
        // Compared after refused pairs too, which shows that they leave the stored ones alone.
        EXPECT_EQ(mapped(eon.at(0)), expected);
    }
}

TEST(OtherNetworksTest, PtyTaLinkageAndPin) {
    OtherNetworks eon;
    // In variant 13 PTY fills the top five bits and TA(ON) is bit 0: 3 << 11 | 1 is 0x1801.
    feed(eon, group14A(13, static_cast<uint16_t>(3 << 11 | 1)));
    EXPECT_EQ(eon.at(0).pty, 3);
    EXPECT_EQ(eon.at(0).ta, 1);
    // This makes 0xFFFE, with all the bits between PTY and TA set and TA itself clear.
    feed(eon, group14A(13, static_cast<uint16_t>(31 << 11 | 0x7FE)));  // reserved bits ignored
    EXPECT_EQ(eon.at(0).pty, 31);
    EXPECT_EQ(eon.at(0).ta, 0);
    feed(eon, group14A(12, 0xD123));
    EXPECT_EQ(eon.at(0).hasLinkage, 1);
    // The linkage word is kept as received, without being split into its fields.
    EXPECT_EQ(eon.at(0).linkage, 0xD123);
    // Day, hour and minute take 5, 5 and 6 bits: 21 << 11 | 17 << 6 | 30 is 0xAC5E. The record
    // stores this raw word.
    const uint16_t pin = static_cast<uint16_t>(21 << 11 | 17 << 6 | 30);  // the 21st, 17:30
    feed(eon, group14A(14, pin));
    EXPECT_EQ(eon.at(0).hasPin, 1);
    EXPECT_EQ(eon.at(0).pin, pin);
    // TP(ON) is 0 as before and block C isn't used in these variants, so nothing changes even with
    // all its bits set.
    for (int unused : {10, 11, 15}) EXPECT_FALSE(feed(eon, group14A(unused, 0xFFFF)));
    EXPECT_EQ(eon.at(0).pty, 31);
}

TEST(OtherNetworksTest, TrafficFlagsFrom14AAnd14B) {
    OtherNetworks eon;
    feed(eon, group14A(0, codes('A', 'B'), 1));
    EXPECT_EQ(eon.at(0).tp, 1);
    EXPECT_EQ(eon.at(0).ta, -1);  // 14A gives TA(ON) only in variant 13
    struct Case {
        int tp, ta;
    };
    // Each step differs from the one before in at least one flag, starting from TP 1 and TA
    // unknown, which is why all three must return true. Sending the last one again gives false.
    for (const Case c : {Case{0, 1}, Case{1, 1}, Case{1, 0}}) {
        EXPECT_TRUE(feed(eon, group14B(c.tp, c.ta)));
        EXPECT_EQ(eon.at(0).tp, c.tp);
        EXPECT_EQ(eon.at(0).ta, c.ta);
    }
    EXPECT_FALSE(feed(eon, group14B(1, 0)));
    EXPECT_EQ(eon.count(), 1u);
    EXPECT_EQ(eon.at(0).psReceived, 0x03);  // 14B's block C is the tuned PI, not a PS segment
}

TEST(OtherNetworksTest, ErroredBlocksGiveNothing) {
    struct Case {
        const char *what;
        Group g;
        uint32_t flags;
        // Whether a record should exist afterwards, and with it the expected result of decode.
        bool network;
        int tp;
        uint8_t psReceived;
    };
    const Group ps = group14A(0, codes('R', '-'), 1);
    // Errors in block B or D leave nothing to use, while without block C a 14A group still gives
    // TP(ON). A 14B group is refused when blocks A and C are both intact but differ; if either is
    // errored they can't be compared, and the group is accepted.
    const Case cases[] = {
        {"block A is not used", ps, RDS_BLOCK_A_ERRORED, true, 1, 0x03},
        {"block B: neither type nor flags", ps, RDS_BLOCK_B_ERRORED, false, -1, 0},
        {"block C: TP(ON) only", ps, RDS_BLOCK_C_ERRORED, true, 1, 0},
        {"block D: whose?", ps, RDS_BLOCK_D_ERRORED, false, -1, 0},
        {"PI(ON) 0", group14A(0, codes('R', '-'), 1, 0), 0, false, -1, 0},
        {"not an EON group", group2A(0, 0, codes('R', '-'), kOtherPi), 0, false, -1, 0},
        {"14B whose block C is not the tuned PI",
         {kTestPi, group14B(1, 1)[1], 0xF8A7, kOtherPi},
         0,
         false,
         -1,
         0},
        {"14B with block A errored",
         {0x1234, group14B(1, 1)[1], kTestPi, kOtherPi},
         RDS_BLOCK_A_ERRORED,
         true,
         1,
         0},
        {"14B with block C errored",
         {kTestPi, group14B(1, 1)[1], 0xF8A7, kOtherPi},
         RDS_BLOCK_C_ERRORED,
         true,
         1,
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        OtherNetworks eon;
        EXPECT_EQ(feed(eon, c.g, c.flags), c.network);
        ASSERT_EQ(eon.count(), c.network ? 1u : 0u);
        if (!c.network) continue;
        EXPECT_EQ(eon.at(0).tp, c.tp);
        EXPECT_EQ(eon.at(0).psReceived, c.psReceived);
    }
}

TEST(OtherNetworksTest, FullListKeepsTheFirstNetworksAndClearEmptiesIt) {
    OtherNetworks eon;
    // Four more networks than fit, each with its own PI from 0x2300 upwards.
    for (uint16_t i = 0; i < OtherNetworks::kCapacity + 4; ++i) {
        feed(eon, group14A(0, codes('A', 'B'), 0, static_cast<uint16_t>(0x2300 + i)));
    }
    ASSERT_EQ(eon.count(), OtherNetworks::kCapacity);
    for (size_t i = 0; i < eon.count(); ++i) EXPECT_EQ(eon.at(i).pi, 0x2300 + i);
    // With the list full, an unknown network is turned away and no older one makes room for it.
    EXPECT_FALSE(feed(eon, group14B(1, 1, 0x2399)));
    EXPECT_EQ(eon.find(0x2399), nullptr);
    EXPECT_TRUE(feed(eon, group14B(1, 1, 0x2305)));  // known networks still update
    EXPECT_EQ(eon.find(0x2305)->ta, 1);

    eon.clear();
    EXPECT_EQ(eon.count(), 0u);
    EXPECT_EQ(eon.find(0x2305), nullptr);
    feed(eon, group14B(0, 1, 0x2399));
    ASSERT_EQ(eon.count(), 1u);
    EXPECT_EQ(eon.at(0).pi, 0x2399);
    // The first record held the segment AB before the clear. A 0 here shows that a reused record
    // starts afresh.
    EXPECT_EQ(eon.at(0).psReceived, 0);
}

TEST(OtherNetworksTest, ListsOfOneNetworkAreBounded) {
    OtherNetworks eon;
    // The filler 205 makes it one frequency a group, so 40 different ones are offered for the 25
    // places.
    for (uint8_t code = 1; code <= 40; ++code) feed(eon, group14A(4, codes(code, 205)));
    EXPECT_EQ(eon.at(0).afCount, OtherNetwork::kAfCapacity);  // no count code: up to capacity
    // The last place holds code 25, the 25th to arrive: later frequencies are dropped and don't
    // replace earlier ones.
    EXPECT_EQ(eon.at(0).afKHz[OtherNetwork::kAfCapacity - 1], 87500u + 100u * 25u);
    // The tuned code stays 1 and the other code varies, which makes 80 distinct pairs, more than a
    // record holds.
    for (uint8_t code = 1; code <= 80; ++code) feed(eon, group14A(5, codes(1, code)));
    EXPECT_EQ(eon.at(0).mappedCount, OtherNetwork::kMappedCapacity);
}

// Mapped frequencies for the tuned frequency go in front and push out the last of the others
// when the network is full; without a tuned frequency they stay in arrival order.
TEST(OtherNetworksTest, MappedFrequenciesForTheTunedFrequencyFirst) {
    OtherNetworks eon;
    // Set before any group arrives, since the order of the pairs is checked against this
    // frequency.
    eon.setTunedFrequency(87500 + 100 * 148);  // 102.3 MHz
    eon.clear();                               // a retune keeps the frequency
    // None of these is for the tuned frequency, so they fill the record in arrival order and the
    // surplus is dropped.
    for (uint8_t code = 1; code <= 80; ++code) feed(eon, group14A(5, codes(1, code)));
    feed(eon, group14A(5, codes(148, 70)));
    feed(eon, group14A(9, codes(148, 16)));  // LF/MF: 531 kHz
    const std::vector<std::pair<uint32_t, uint32_t>> got = mapped(eon.at(0));
    ASSERT_EQ(got.size(), OtherNetwork::kMappedCapacity);
    EXPECT_EQ(got[0], (std::pair<uint32_t, uint32_t>{102300, 94500}));
    // The second pair for the tuned frequency goes behind the first one, so these pairs keep their
    // own order of arrival.
    EXPECT_EQ(got[1], (std::pair<uint32_t, uint32_t>{102300, 531}));
    EXPECT_EQ(got[2], (std::pair<uint32_t, uint32_t>{87600, 87600}));
    // The two pairs put in front pushed out the last two of the 64, so the list now ends with
    // other code 62, which is 93700 kHz.
    EXPECT_EQ(got.back(), (std::pair<uint32_t, uint32_t>{87600, 87500 + 100 * 62}));
    // The record is full, so a repeat that wasn't recognized would push out yet another pair.
    feed(eon, group14A(5, codes(148, 70)));  // a pair comes once
    EXPECT_EQ(mapped(eon.at(0)), got);

    // No tuned frequency is set here, so the pair for 102300 stays second.
    OtherNetworks unknown;
    feed(unknown, group14A(5, codes(1, 2)));
    feed(unknown, group14A(5, codes(148, 70)));
    EXPECT_EQ(mapped(unknown.at(0)),
              (std::vector<std::pair<uint32_t, uint32_t>>{{87600, 87700}, {102300, 94500}}));
}

// --- real receptions --------------------------------------------------------------------

OtherNetworks decodeCapture(const rdslog::GroupLog &log) {
    // Runs the whole log into one object with no clear on the way, so the result is the state
    // after the last group. Pointers taken with find point into the returned object and last as
    // long as it does.
    OtherNetworks eon;
    for (const rdslog::LoggedGroup &g : log.groups) {
        if (!g.complete()) continue;
        eon.decode(g.blocks[0], g.blocks[1], g.blocks[2], g.blocks[3], 0);
    }
    return eon;
}

// Four digits and the terminator fill the buffer; leading zeros are kept so that the text matches
// the report.
std::string hex4(uint16_t v) {
    char text[5];
    std::snprintf(text, sizeof text, "%04X", v);
    return text;
}

// The three receptions with an RDS Spy report: every value its EON section states (Vltava
// names Radiozurnal; the other two list no network).
TEST(OtherNetworksCaptureTest, NetworksAsTheReportsStateThem) {
    size_t compared = 0;
    for (const char *prefix : {"CZ_232D_", "CZ_2205_", "CZ_210E_"}) {
        SCOPED_TRACE(prefix);
        fs::path file;
        const std::optional<rdslog::GroupLog> log = captureLog(prefix, &file);
        if (!log) continue;
        const fs::path report = reportBeside(file);
        if (report.empty()) continue;
        ++compared;
        const std::vector<ReportedNetwork> reported = readReportSections(report).networks;
        const OtherNetworks eon = decodeCapture(*log);
        // Stops before the loop if the counts differ, since both lists are indexed together. For
        // two of the stations both must be 0.
        ASSERT_EQ(eon.count(), reported.size());
        for (size_t i = 0; i < reported.size(); ++i) {
            const OtherNetwork &n = eon.at(i);
            EXPECT_EQ(hex4(n.pi), reported[i].pi);
            EXPECT_TRUE(n.psComplete());
            EXPECT_EQ(ps(n), reported[i].ps);
            // The report's fields are strings, so the numbers are converted. A value that was
            // never received would read -1 and fail.
            EXPECT_EQ(std::to_string(n.tp), reported[i].tp);
            EXPECT_EQ(std::to_string(n.ta), reported[i].ta);
            EXPECT_EQ(std::to_string(n.pty), reported[i].pty);
        }
    }
    if (compared == 0) GTEST_SKIP() << "captures or reports absent";
}

// Beyond the report: Radiozurnal's method A list, read by hand from the 14A variant 4 groups
// of Vltava (229 22, 32 36, 76 187).
TEST(OtherNetworksCaptureTest, VltavaSendsRadiozurnalsFrequencies) {
    const std::optional<rdslog::GroupLog> log = captureLog("CZ_232D_");
    if (!log) GTEST_SKIP() << "CZ_232D capture absent";
    const OtherNetworks eon = decodeCapture(*log);
    const OtherNetwork *n = eon.find(0x232F);
    ASSERT_NE(n, nullptr);
    // The count code 229 gives 229 - 224 = 5.
    EXPECT_EQ(n->afAnnounced, 5);
    // Codes 22, 32, 36, 76 and 187 in that order: 22 is 87500 + 2200 = 89700 kHz and 187 is 106200
    // kHz.
    EXPECT_THAT(afs(*n), ElementsAre(89700, 90700, 91100, 95100, 106200));
}

// Other networks of further receptions, read by hand from their 14A groups.
TEST(OtherNetworksCaptureTest, SisterNetworksOfOtherStations) {
    struct Expected {
        uint16_t pi;
        // All eight characters are compared, so the padding spaces matter, leading ones included.
        const char *ps;
        int pty, tp, ta;
    };
    struct Case {
        const char *capture;
        std::vector<Expected> networks;
    };
    // Networks stand in the order in which they first appear in the log, since they're compared by
    // index.
    const Case cases[] = {
        {"FI_6403_",
         {{0x6205, "YLE VEGA", 0, 0, 0},
          {0x6201, "YLE YKSI", 7, 0, 0},
          {0x6202, "  YLEX  ", 10, 0, 0},
          {0x6207, "YLE PUHE", 9, 0, 0},
          {0x6204, "YLE X3M ", 0, 0, 0}}},
        {"NL_8201_",
         {{0x8202, "NPO R22 ", 10, 0, 1},
          {0x8203, "3FM 3FM ", 10, 0, 1},
          {0x8204, "NPO PRO ", 14, 0, 1}}},
        {"DE_D314_",
         {{0xD313, "BAYERN 3", 10, 1, 0},
          {0xD315, "B5 akt  ", 1, 0, 0},
          {0xD311, "Bayern 1", 0, 0, 0},
          {0xD312, "Bayern 2", 7, 0, 0}}},
    };
    size_t decoded = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.capture);
        const std::optional<rdslog::GroupLog> log = captureLog(c.capture);
        if (!log) continue;
        ++decoded;
        const OtherNetworks eon = decodeCapture(*log);
        // An extra record, such as one from a corrupted PI(ON), would fail here as well as a
        // missing one.
        ASSERT_EQ(eon.count(), c.networks.size());
        for (size_t i = 0; i < c.networks.size(); ++i) {
            const Expected &e = c.networks[i];
            const OtherNetwork &n = eon.at(i);
            EXPECT_EQ(n.pi, e.pi) << i;
            EXPECT_EQ(ps(n), e.ps) << i;
            EXPECT_EQ(n.pty, e.pty) << i;
            EXPECT_EQ(n.tp, e.tp) << i;
            EXPECT_EQ(n.ta, e.ta) << i;
        }
    }
    if (decoded == 0) GTEST_SKIP() << "captures absent";
}

// BBC Radio 2 maps its tuning frequencies to those of Radio 1, 3 and 4 (variant 5) and sends
// method A lists for the locals.
TEST(OtherNetworksCaptureTest, BbcMapsFrequenciesOfItsNetworks) {
    const std::optional<rdslog::GroupLog> log = captureLog("UK_C202_");
    if (!log) GTEST_SKIP() << "UK_C202 capture absent";
    const OtherNetworks eon = decodeCapture(*log);
    const OtherNetwork *radio1 = eon.find(0xC201);
    ASSERT_NE(radio1, nullptr);
    EXPECT_EQ(ps(*radio1), "Radio 1 ");
    const std::vector<std::pair<uint32_t, uint32_t>> pairs = mapped(*radio1);
    // Tuned code 6 is 88100 kHz and other code 102 is 97700 kHz.
    EXPECT_THAT(pairs, ::testing::Contains(std::pair<uint32_t, uint32_t>{88100, 97700}));
    // The pairs come round again and again in the log, but each is stored once, so five tuned
    // codes leave five entries.
    EXPECT_EQ(pairs.size(), 5u);  // tuned codes 6, 13, 16, 22, 26
    const OtherNetwork *classic = eon.find(0xC2A1);
    ASSERT_NE(classic, nullptr);
    EXPECT_EQ(ps(*classic), "Classic ");
    // 228 announces 4, the six codes after it hold four frequencies, and 205 fills the last place.
    EXPECT_EQ(classic->afAnnounced, 4);  // 228 140, 144 134, 130 205
    // Compared without regard to order: codes 140, 144, 134 and 130 give 101500, 101900, 100900
    // and 100500 kHz.
    EXPECT_THAT(afs(*classic), ::testing::UnorderedElementsAre(101500, 101900, 100900, 100500));
}

}  // namespace
}  // namespace rdstest
