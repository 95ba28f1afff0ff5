// Real receptions through the full view, checked against what the RDS Spy reports of the
// Czech sessions state (AF list, ECC, PTY, PS, radiotext) and against what is known of the
// other stations.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <capture_facts.hpp>
#include <filesystem>
#include <fstream>
#include <group_log.hpp>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utf16_format.hpp>
#include <vector>

#include "full_view_fixture.hpp"

namespace rdstest {
namespace {

namespace fs = std::filesystem;

// What a client polling the full view saw over a whole reception.
struct FullReception {
    size_t groups = 0;
    std::set<std::u16string> completeNames;
    std::map<std::u16string, size_t> nameGroups;  // complete name -> groups it stood for
    std::set<std::u16string> completeTexts;
    std::set<int32_t> eccs;
    RdsExStation station{};
    RdsExAfList af{};
    RdsExCountry country{};
    RdsExBlockErrorRate rate{};
    RdsExClockTime clock{};
    std::set<int64_t> clockMinutes;  // UTC seconds of every plausible clock time
    std::set<std::pair<std::u16string, std::u16string>> songs;  // RT+ title and artist
    std::vector<RdsExOtherNetwork> otherNetworks;
    std::vector<RdsExOdaAnnouncement> applications;
    RdsExRtPlus rtPlus{};
    std::set<int32_t> programTypes;  // the station's PTY after every group
    // AF lists as a client saw them after every group.
    int32_t shortestCompleteAf = -1;  // the fewest entries of a complete list; -1 none
    bool afSetShrank = false;         // a method B set of one tuning frequency lost entries
};

std::u16string rtPlusItem(int32_t contentType) {
    char16_t text[RDSEX_TEXT_UNITS] = {};
    EXPECT_EQ(RdsExGetRtPlusItem(contentType, text, RDSEX_TEXT_UNITS), 0);
    return text;
}

FullReception receive(const fs::path &file) {
    tavrin::clearState();
    FullReception r;
    std::string error;
    const std::optional<rdslog::GroupLog> log = rdslog::readGroupLog(file.string(), &error);
    EXPECT_TRUE(log.has_value()) << error;
    if (!log) return r;
    constexpr uint32_t kErrored[4] = {RDS_BLOCK_A_ERRORED, RDS_BLOCK_B_ERRORED, RDS_BLOCK_C_ERRORED,
                                      RDS_BLOCK_D_ERRORED};
    uint32_t frequency = 0;
    for (const rdslog::LoggedGroup &g : log->groups) {
        if (g.frequencyKHz != 0 && g.frequencyKHz != frequency) {
            frequency = g.frequencyKHz;
            tavrin::onFrequencyChange(frequency, FM_REASON_TUNED);
        }
        // A block the receiver lost arrives flagged, as a stack reports an uncorrectable one.
        uint32_t errorFlags = 0;
        for (size_t k = 0; k < 4; ++k)
            if ((g.missing & (1u << k)) != 0) errorFlags |= kErrored[k];
        feed(Group{g.blocks[0], g.blocks[1], g.blocks[2], g.blocks[3]}, errorFlags);
        ++r.groups;
        const RdsExAfList before = r.af;
        r.af = exAfList();
        if (r.af.complete == 1 && (r.shortestCompleteAf < 0 || r.af.count < r.shortestCompleteAf))
            r.shortestCompleteAf = r.af.count;
        if (before.method == RDSEX_AF_METHOD_B && r.af.method == RDSEX_AF_METHOD_B &&
            before.tuningKHz == r.af.tuningKHz && r.af.count < before.count)
            r.afSetShrank = true;
        r.programTypes.insert(exStation().programType);
        const std::u16string name = exText(RdsExGetCompleteProgramServiceName);
        r.completeNames.insert(name);
        if (!name.empty()) ++r.nameGroups[name];
        r.completeTexts.insert(exText(RdsExGetCompleteRadioText));
        RdsExCountry country{};
        RdsExGetCountry(&country);
        r.eccs.insert(country.ecc);
        RdsExClockTime clock{};
        RdsExGetClockTime(&clock);
        if (clock.valid != 0) r.clockMinutes.insert(clock.utcSeconds);
        // The items of a running programme item, from one consistent read.
        RdsExRtPlus rtPlus{};
        RdsExGetRtPlus(&rtPlus);
        std::u16string title, artist;
        for (int32_t i = 0; i < rtPlus.itemCount; ++i) {
            if (rtPlus.items[i].contentType == RDSEX_RTPLUS_ITEM_TITLE)
                title = rtPlus.items[i].text;
            if (rtPlus.items[i].contentType == RDSEX_RTPLUS_ITEM_ARTIST)
                artist = rtPlus.items[i].text;
        }
        if (rtPlus.running == 1 && (!title.empty() || !artist.empty()))
            r.songs.insert({title, artist});
        if (!title.empty()) {
            EXPECT_EQ(rtPlusItem(RDSEX_RTPLUS_ITEM_TITLE), title);
        }
    }
    uint32_t count = 0;
    r.otherNetworks.resize(RDSEX_EON_CAPACITY);
    EXPECT_EQ(RdsExGetOtherNetworks(r.otherNetworks.data(), RDSEX_EON_CAPACITY, &count), 0);
    r.otherNetworks.resize(count);
    r.applications.resize(RDSEX_ODA_CAPACITY);
    EXPECT_EQ(RdsExGetOpenDataApplications(r.applications.data(), RDSEX_ODA_CAPACITY, &count), 0);
    r.applications.resize(count);
    RdsExGetRtPlus(&r.rtPlus);
    r.completeNames.erase(u"");
    r.completeTexts.erase(u"");
    r.eccs.erase(-1);
    r.station = exStation();
    r.af = exAfList();
    RdsExGetCountry(&r.country);
    RdsExGetBlockErrorRate(&r.rate);
    RdsExGetClockTime(&r.clock);
    return r;
}

// The statements of an RDS Spy report that the handset's report reader leaves out.
struct ReportValues {
    std::u16string ps;
    std::vector<std::u16string> history;
    int afCount = -1;             // "AF Method A:" "#N, ..."
    std::vector<uint32_t> afKHz;  // as listed, in kHz
    int ecc = -1;                 // -1: the report leaves ECC empty
    int pty = -1;
};

std::optional<ReportValues> reportValues(const fs::path &capture) {
    std::string error;
    const std::optional<rdslog::SpyReport> report = captures::reportFor(capture, &error);
    EXPECT_TRUE(error.empty()) << error;
    if (!report) return std::nullopt;
    ReportValues v;
    v.ps = report->ps;
    v.history = report->history;
    const captures::StationFacts *facts = captures::factsFor(capture);
    for (const fs::directory_entry &e : fs::directory_iterator(capture.parent_path())) {
        const std::string name = e.path().filename().string();
        if (name.rfind(facts->filePrefix, 0) != 0 || !name.ends_with(".rdsspy-report.txt"))
            continue;
        std::ifstream in(e.path());
        std::string line;
        bool afNext = false;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (afNext) {
                afNext = false;
                std::istringstream list(line);
                std::string item;
                while (std::getline(list, item, ',')) {
                    // "#5" then "90" "4 MHz": the report writes a decimal comma.
                    if (item.starts_with("#")) {
                        v.afCount = std::stoi(item.substr(1));
                        continue;
                    }
                    std::string tenths;
                    std::getline(list, tenths, ',');
                    v.afKHz.push_back(
                        static_cast<uint32_t>(std::stoi(item) * 1000 + std::stoi(tenths) * 100));
                }
            }
            if (line.starts_with("AF Method A:")) afNext = true;
            if (line.starts_with("ECC  = ") && line.size() > 7)
                v.ecc = std::stoi(line.substr(7), nullptr, 16);
            if (line.starts_with("PTY  = ")) {
                const size_t open = line.rfind('(');
                v.pty = std::stoi(line.substr(open + 1));
            }
        }
    }
    return v;
}

class FullCaptureTest : public FullViewTest {
  protected:
    void SetUp() override {
        if (!fs::is_directory(FM_CAPTURE_DIR)) GTEST_SKIP() << "no captures at " FM_CAPTURE_DIR;
        FullViewTest::SetUp();
        platform::hooks::setDebugSink(nullptr);
    }

    std::optional<fs::path> capture(const char *prefix) {
        for (const fs::path &f : captures::captureFiles(FM_CAPTURE_DIR))
            if (f.filename().string().rfind(prefix, 0) == 0) return f;
        return std::nullopt;
    }

    // Receives the capture of each case that is present, traced by its name, and hands the
    // reception to check; the number of captures received (0 when none is present).
    template <class Case, size_t N, class Check>
    int receiveEach(const Case (&cases)[N], Check check) {
        int received = 0;
        for (const Case &c : cases) {
            const std::optional<fs::path> file = capture(c.capture);
            if (!file) continue;
            ++received;
            SCOPED_TRACE(c.capture);
            check(c, receive(*file));
        }
        return received;
    }
};

TEST_F(FullCaptureTest, EveryReceptionDecodesWithTheFullView) {
    const std::vector<fs::path> files = captures::captureFiles(FM_CAPTURE_DIR);
    ASSERT_EQ(files.size(), 17u);
    for (const fs::path &file : files) {
        SCOPED_TRACE(file.filename().string());
        const FullReception r = receive(file);
        const captures::StationFacts *facts = captures::factsFor(file);
        ASSERT_NE(facts, nullptr);
        EXPECT_EQ(r.station.pi, facts->pi);
        EXPECT_GT(r.station.groups, 0u);
        // The name that stood longest is one the station sends. (A name changed in
        // mid-cycle, or a corrupted block that passed the receiver's checks, makes a whole
        // cycle of a name nobody sent: real air has both.)
        ASSERT_FALSE(r.nameGroups.empty());
        const auto longest =
            std::max_element(r.nameGroups.begin(), r.nameGroups.end(),
                             [](const auto &a, const auto &b) { return a.second < b.second; });
        EXPECT_THAT(captures::stationNames(file), ::testing::Contains(longest->first))
            << platform::toUtf8(longest->first.c_str());
        for (const std::u16string &name : r.completeNames) EXPECT_EQ(name.size(), 8u);
        for (const std::u16string &text : r.completeTexts) EXPECT_LE(text.size(), 64u);
        EXPECT_EQ(r.rate.countedBlocks, 100);
        EXPECT_LE(r.rate.erroredBlocks, r.rate.countedBlocks);
        EXPECT_LE(r.af.count, RDSEX_AF_CAPACITY);
    }
}

TEST_F(FullCaptureTest, CzechStationsMatchTheirReports) {
    int reports = 0;
    for (const fs::path &file : captures::captureFiles(FM_CAPTURE_DIR)) {
        const std::optional<ReportValues> report = reportValues(file);
        if (!report) continue;
        ++reports;
        SCOPED_TRACE(file.filename().string());
        const FullReception r = receive(file);
        // AF method A: the report's count, and its first that many frequencies (it lists
        // further ones it picked up beyond the count).
        ASSERT_GT(report->afCount, 0);
        EXPECT_EQ(r.af.method, RDSEX_AF_METHOD_A);
        EXPECT_EQ(r.af.announced, report->afCount);
        EXPECT_EQ(r.af.complete, 1);
        std::vector<uint32_t> expected(report->afKHz.begin(),
                                       report->afKHz.begin() + report->afCount);
        std::vector<uint32_t> got = frequencies(r.af);
        std::sort(expected.begin(), expected.end());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, expected);
        EXPECT_EQ(r.station.programType, report->pty);
        EXPECT_EQ(r.country.ecc, report->ecc);
        if (report->ecc < 0) {
            EXPECT_TRUE(r.eccs.empty());
            EXPECT_STREQ(r.country.iso, "");  // never guessed from the PI
        } else {
            EXPECT_STREQ(r.country.iso, "CZ");
        }
        EXPECT_THAT(r.completeNames, ::testing::Contains(report->ps));
        // The last complete radiotext is one of the report's history; the report cuts a
        // text of 64 characters to 61 and "...".
        bool inHistory = false;
        for (const std::u16string &h : report->history) {
            std::u16string text = exText(RdsExGetCompleteRadioText);
            if (h.ends_with(u"..."))
                inHistory |= text.rfind(h.substr(0, h.size() - 3), 0) == 0;
            else
                inHistory |=
                    text == h ||
                    text + std::u16string(h.size() - std::min(h.size(), text.size()), u' ') == h;
        }
        EXPECT_TRUE(inHistory);
    }
    EXPECT_EQ(reports, 3);
}

// Lists checked by hand against the receptions' 0A groups.
TEST_F(FullCaptureTest, AlternativeFrequencyMethodsOfRealReceptions) {
    struct Case {
        const char *capture;
        int method, complete;
        uint32_t tuningKHz;
        std::set<std::pair<uint32_t, uint8_t>> entries;  // kHz, flags
    };
    constexpr uint8_t R = RDSEX_AF_REGIONAL;
    const Case cases[] = {
        // Retuned to 94.0 MHz in the log; the lists of every transmitter in turn, ours kept,
        // a pair sent higher code first a regional variant.
        {"FI_6403_",
         RDSEX_AF_METHOD_B,
         1,
         94000,
         {{94300, R},
          {96000, R},
          {105800, R},
          {97900, R},
          {96900, R},
          {96100, 0},
          {90300, 0},
          {95000, 0},
          {107800, R},
          {99100, 0},
          {97000, 0}}},
        // Method B with a count of 13 (the list's codes) before six pairs: complete, the
        // first list kept while no frequency is known.
        {"AT_A540_",
         RDSEX_AF_METHOD_B,
         1,
         104300,
         {{104900, 0}, {107400, 0}, {102100, 0}, {101100, 0}, {96100, 0}, {95700, 0}}},
        // "226,115 115,205": one frequency and a filler.
        {"FR_FE37_", RDSEX_AF_METHOD_A, 1, 0, {{99000, 0}}},
        // Counts of AFs, not of codes: #5/96.2 then five pairs, #2/95.6 then two; the first
        // list kept (95.6).
        {"SE_EC02_", RDSEX_AF_METHOD_B, 1, 95600, {{96200, 0}, {93500, R}}},
        // #11/88.5 then eleven pairs.
        {"PL_3ABC_",
         RDSEX_AF_METHOD_B,
         1,
         88500,
         {{104400, 0},
          {101200, 0},
          {89900, R},
          {93800, R},
          {95800, R},
          {96600, R},
          {97400, R},
          {101900, R},
          {102600, R},
          {104100, R},
          {105400, R}}},
        // On 102.3: #13/102.3 (6 AFs) alone, #25/102.3 and #9/102.3 (12 + 4) one after the
        // other; two AFs are in both, twenty in all.
        {"DE_D314_",
         RDSEX_AF_METHOD_B,
         1,
         102300,
         {{102900, 0}, {97700, 0}, {87600, 0},  {97000, 0},  {88300, 0},  {92200, 0}, {100900, 0},
          {95900, 0},  {88000, 0}, {101000, 0}, {104100, 0}, {100400, 0}, {93100, 0}, {103200, 0},
          {93200, 0},  {98300, 0}, {97900, 0},  {91100, 0},  {102100, 0}, {100700, 0}}},
        // Only filler codes.
        {"US_4569_", RDSEX_AF_METHOD_NONE, 0, 0, {}},
    };
    const int decoded = receiveEach(cases, [](const Case &c, const FullReception &r) {
        EXPECT_EQ(r.af.method, c.method);
        EXPECT_EQ(r.af.complete, c.complete);
        if (c.method == RDSEX_AF_METHOD_B) {
            EXPECT_EQ(r.af.announced, r.af.count);
            EXPECT_FALSE(r.afSetShrank);  // the lists of one frequency add up, never flip
        }
        EXPECT_EQ(r.af.tuningKHz, c.tuningKHz);
        std::set<std::pair<uint32_t, uint8_t>> entries;
        for (int32_t i = 0; i < r.af.count; ++i) entries.insert({r.af.kHz[i], r.af.flags[i]});
        EXPECT_EQ(entries, c.entries);
    });
    if (decoded == 0) GTEST_SKIP() << "captures absent";
}

// Once complete, a list is never published shorter: RTL 102.5 and Radio F1 lose the count
// pair of a cycle and Radio Z a group here and there; Radio Z's one corrupted pair (100.3,
// 88.5 at its line 186) is of the same length. YLE loses groups in every cycle.
TEST_F(FullCaptureTest, CompleteListsHoldEveryEntry) {
    struct Case {
        const char *capture;
        int32_t entries;
    };
    const Case cases[] = {
        {"IT_5218_", 23}, {"CZ_2205_", 13}, {"CZ_210E_", 7}, {"FI_6403_", 11}, {"AT_A540_", 6}};
    const int decoded = receiveEach(cases, [](const Case &c, const FullReception &r) {
        EXPECT_EQ(r.shortestCompleteAf, c.entries);
        EXPECT_EQ(r.af.count, c.entries);
        EXPECT_EQ(r.af.announced, c.entries);
    });
    if (decoded == 0) GTEST_SKIP() << "captures absent";
}

// BR-KLASSIK on 102.3 maps about forty of its frequencies to each of the other Bavarian
// networks; those for 102.3 are the ones a receiver tuned there needs.
TEST_F(FullCaptureTest, MappedFrequenciesForTheTunedFrequencyComeFirst) {
    const std::optional<fs::path> file = capture("DE_D314_");
    if (!file) GTEST_SKIP() << "DE_D314 capture absent";
    const FullReception r = receive(*file);
    struct Case {
        int32_t pi;
        std::set<uint32_t> fromTuned;  // mapped frequencies for 102.3 seen in the capture
    };
    const Case cases[] = {
        {0xD313, {99400, 98500}},    // Bayern 3 (its lines 1240, 1246)
        {0xD311, {90700, 93700}},    // Bayern 1 (90.7 at line 507)
        {0xD315, {107100, 105700}},  // B5 aktuell (107.1 at line 237)
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pi);
        const auto n = std::find_if(r.otherNetworks.begin(), r.otherNetworks.end(),
                                    [&](const RdsExOtherNetwork &o) { return o.pi == c.pi; });
        ASSERT_NE(n, r.otherNetworks.end());
        ASSERT_EQ(n->mappedCount, RDSEX_EON_MAPPED_CAPACITY);
        std::set<uint32_t> fromTuned;
        for (size_t i = 0; i < c.fromTuned.size(); ++i) {
            EXPECT_EQ(n->mapped[i].tunedKHz, 102300u);
            fromTuned.insert(n->mapped[i].otherKHz);
        }
        EXPECT_EQ(fromTuned, c.fromTuned);
        // All of them through the export by PI, in the same order.
        uint32_t count = 0;
        ASSERT_EQ(RdsExGetMappedFrequencies(c.pi, nullptr, 0, &count), 0);
        EXPECT_GT(count, 30u);
        std::vector<RdsExMappedFrequency> all(count);
        ASSERT_EQ(RdsExGetMappedFrequencies(c.pi, all.data(), count, &count), 0);
        ASSERT_EQ(all.size(), count);
        for (int32_t i = 0; i < n->mappedCount; ++i) {
            EXPECT_EQ(all[i].tunedKHz, n->mapped[i].tunedKHz);
            EXPECT_EQ(all[i].otherKHz, n->mapped[i].otherKHz);
        }
        std::set<std::pair<uint32_t, uint32_t>> distinct;
        for (const RdsExMappedFrequency &m : all) distinct.insert({m.tunedKHz, m.otherKHz});
        EXPECT_EQ(distinct.size(), count);
    }
    RdsExMappedFrequency one{};
    EXPECT_EQ(RdsExGetMappedFrequencies(0x1234, &one, 1, nullptr), -1);  // no such network
    EXPECT_EQ(RdsExGetMappedFrequencies(0x10000, &one, 1, nullptr), -1);
    EXPECT_EQ(RdsExGetMappedFrequencies(0xD313, nullptr, 1, nullptr), -1);
}

// Radio Z's 11B (line 148) and 14B (line 185) carry another PI in block C: corrupted groups
// whose PTY (5, 17) and group types are not the station's.
TEST_F(FullCaptureTest, CorruptedVersionBGroupsGiveNothing) {
    const std::optional<fs::path> file = capture("CZ_210E_");
    if (!file) GTEST_SKIP() << "CZ_210E capture absent";
    const FullReception r = receive(*file);
    EXPECT_FALSE(r.programTypes.contains(5));
    EXPECT_FALSE(r.programTypes.contains(17));
    EXPECT_TRUE(r.programTypes.contains(1));
    EXPECT_EQ(r.station.groupTypesSeen & (1u << 23 | 1u << 29), 0u);  // 11B, 14B
    EXPECT_TRUE(r.otherNetworks.empty());
}

TEST_F(FullCaptureTest, ClockOfVltavaIsTheReportsUtcTime) {
    const std::optional<fs::path> file = capture("CZ_232D_");
    if (!file) GTEST_SKIP() << "CZ_232D capture absent";
    const FullReception r = receive(*file);
    // "UTC Time = 2020/08/21 (Fri) - 15:29", local 17:29.
    EXPECT_THAT(r.clockMinutes, ::testing::Contains(1598023740));
    EXPECT_EQ(r.clock.valid, 1);
    EXPECT_EQ(r.clock.localOffset, 4);
}

// Every version B group of this reception is a corrupted group whose block C is not the PI:
// none is taken, and the name is the station's all the same.
TEST_F(FullCaptureTest, CorruptedVersionBGroupsOfSwedishP2AreNotTaken) {
    const std::optional<fs::path> file = capture("SE_EC02_");
    if (!file) GTEST_SKIP() << "SE_EC02 capture absent";
    const FullReception r = receive(*file);
    EXPECT_EQ(r.station.groupTypesSeen & 0xAAAAAAAAu, 0u);  // no version B type
    EXPECT_THAT(r.completeNames, ::testing::Contains(u"SR P2   "));
}

// Its report: "EON 1: PI = 232F, PS = R-ZURNAL, TP = 1 TA = 0, PTY = Information / Sports (3)".
TEST_F(FullCaptureTest, VltavaNamesRadiozurnalAmongItsOtherNetworks) {
    const std::optional<fs::path> file = capture("CZ_232D_");
    if (!file) GTEST_SKIP() << "CZ_232D capture absent";
    const FullReception r = receive(*file);
    const auto zurnal = std::find_if(r.otherNetworks.begin(), r.otherNetworks.end(),
                                     [](const RdsExOtherNetwork &n) { return n.pi == 0x232F; });
    ASSERT_NE(zurnal, r.otherNetworks.end());
    EXPECT_EQ(std::u16string(zurnal->ps), u"R-ZURNAL");
    EXPECT_EQ(zurnal->psReceived, 0xFFu);
    EXPECT_EQ(zurnal->tp, 1);
    EXPECT_EQ(zurnal->ta, 0);
    EXPECT_EQ(zurnal->programType, 3);
    // A smaller buffer gets the first networks and the whole count.
    RdsExOtherNetwork first{};
    uint32_t count = 0;
    ASSERT_EQ(RdsExGetOtherNetworks(&first, 1, &count), 0);
    EXPECT_EQ(count, r.otherNetworks.size());
    EXPECT_EQ(first.pi, r.otherNetworks.front().pi);
}

// The songs as their radiotexts and RT+ tags carry them (see the RT+ tests of the same
// receptions), read through the exports.
TEST_F(FullCaptureTest, RadioTextPlusTitlesAndArtists) {
    using Song = std::pair<std::u16string, std::u16string>;
    struct Case {
        const char *capture;
        int groupCode;
        std::set<Song> songs;
    };
    const Case cases[] = {
        {"AT_A959_", 22, {{u"Bolero", u"FANCY"}}},
        {"IT_5218_", 24, {{u"MEDELLIN", u"MADONNA FEAT.MALUMA"}}},
        {"US_4569_",
         26,
         {{u"Another One Bites The Dust", u"Queen"}, {u"Blurry", u"Puddle Of Mudd"}}},
        {"PL_3ABC_", 24, {}},  // announces RT+, tags nothing but DUMMY_CLASS
    };
    const int decoded = receiveEach(cases, [](const Case &c, const FullReception &r) {
        EXPECT_EQ(r.songs, c.songs);
        EXPECT_EQ(r.rtPlus.announced, 1);
        EXPECT_EQ(r.rtPlus.groupCode, c.groupCode);
        const auto rtPlus =
            std::find_if(r.applications.begin(), r.applications.end(),
                         [](const RdsExOdaAnnouncement &a) { return a.aid == RDSEX_AID_RTPLUS; });
        ASSERT_NE(rtPlus, r.applications.end());
        EXPECT_EQ(rtPlus->groupCode, c.groupCode);
        if (std::string_view(c.capture) == "AT_A959_") {
            // It flips the item toggle over the same tags and text until the end: the song
            // stays on.
            EXPECT_EQ(r.rtPlus.itemCount, 2);
        }
    });
    if (decoded == 0) GTEST_SKIP() << "captures absent";
}

TEST_F(FullCaptureTest, KufxAnnouncesThreeApplications) {
    const std::optional<fs::path> file = capture("US_4569_");
    if (!file) GTEST_SKIP() << "US_4569 capture absent";
    const FullReception r = receive(*file);
    std::vector<std::pair<uint32_t, int32_t>> apps;
    for (const RdsExOdaAnnouncement &a : r.applications) apps.push_back({a.aid, a.groupCode});
    EXPECT_EQ(apps, (std::vector<std::pair<uint32_t, int32_t>>{
                        {0xC3B0, 22}, {0xCD46, 16}, {0x4BD7, 26}}));
}

TEST_F(FullCaptureTest, NorthAmericanCallLetters) {
    struct Case {
        const char *capture;
        const char *letters;
    };
    // C954 has Canada's first nibble, where the US formula does not apply: no letters.
    const Case cases[] = {{"US_4569_", "KUFX"}, {"CA_C954_", ""}};
    const int decoded = receiveEach(cases, [](const Case &c, const FullReception &) {
        char letters[RDSEX_CALL_LETTERS_SIZE] = {'x'};
        ASSERT_EQ(RdsExGetCallLetters(letters, sizeof letters), 0);
        EXPECT_STREQ(letters, c.letters) << c.capture;
    });
    if (decoded == 0) GTEST_SKIP() << "captures absent";
}

// Radiotext bytes of the RDS character table arrive as their letters: BR-KLASSIK sends
// 0x99 (ü), YLE 0x91 (ä); Radio Grün-Weiß spells its name in ASCII (*GRUEN*, *WEISS*).
TEST_F(FullCaptureTest, RadiotextInTheCharacterTable) {
    struct Case {
        const char *capture;
        char16_t letter, rawByte;
    };
    const Case cases[] = {{"DE_D314_", u'\u00FC', 0x99}, {"FI_6403_", u'\u00E4', 0x91}};
    const int decoded = receiveEach(cases, [](const Case &c, const FullReception &r) {
        size_t withLetter = 0;
        for (const std::u16string &text : r.completeTexts) {
            if (text.find(c.letter) != text.npos) ++withLetter;
            EXPECT_EQ(text.find(c.rawByte), text.npos);
        }
        EXPECT_GT(withLetter, 0u);
    });
    if (const std::optional<fs::path> file = capture("AT_A959_")) {
        const FullReception r = receive(*file);
        EXPECT_THAT(r.completeNames, ::testing::IsSupersetOf({u"*GRUEN* ", u"*WEISS* "}));
    }
    if (decoded == 0) GTEST_SKIP() << "captures absent";
}

}  // namespace
}  // namespace rdstest
