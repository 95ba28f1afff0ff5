// The pieces of fmradio's group logs: the formats read, the RDS Spy log written and read
// back, where decode places an event in its log, and the ODA and regional AF display.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <group_log.hpp>
#include <nlohmann/json.hpp>
#include <spy_log_writer.hpp>

#include "decode.hpp"
#include "output.hpp"

namespace {

// parseGroupLog gets just the text, so the formats are told apart by content. Each text holds one
// group line, which makes groups[0] the group whose stamp is compared. The stamp comes back
// without its '@' and without the carriage return of a CRLF line.
TEST(GroupLogFiles, EachFormatIsToldApartWithItsStampsAndFrequency) {
    struct Case {
        const char *text;
        rdslog::GroupLogFormat format;
        uint32_t headerKHz;
        const char *firstTime;
    };
    // A header of "101.9" MHz becomes 101900 kHz; an empty one leaves 0, and so does the "% Freq"
    // line. In the plain row, the line with a "----" block still counts as a group.
    const Case cases[] = {
        {"<recorder=\"RDS Spy\" frequency=\"101.9\">\r\n3101 2159 666F 782E @2022/02/16 "
         "19:23:35.36\r\n",
         rdslog::GroupLogFormat::RdsSpy, 101900, "2022/02/16 19:23:35.36"},
        {"% RDS hexgroups\n% Freq 102300, date=x\nD314 21CC 2020 2020 @2017/04/04 23:05:24.505\n",
         rdslog::GroupLogFormat::RdsSurveyor, 0, "2017/04/04 23:05:24.505"},
        {"3101 2159 ---- 782e\n", rdslog::GroupLogFormat::Plain, 0, ""},
        {"<recorder=\"RDS Spy\" frequency=\"\">\n3101 2159 666F 782E\n",
         rdslog::GroupLogFormat::RdsSpy, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        const auto log = rdslog::parseGroupLog(c.text, &error);
        ASSERT_TRUE(log) << error;
        EXPECT_EQ(log->format, c.format);
        EXPECT_EQ(log->headerFrequencyKHz, c.headerKHz);
        ASSERT_EQ(log->groups.size(), 1u);
        EXPECT_EQ(log->groups[0].time, c.firstTime);
    }
}

TEST(GroupLogFiles, ASpyLogWrittenReadsBackAsWritten) {
    const auto path = std::filesystem::temp_directory_path() / "fmradio_spy_writer_test.spy";
    rdslog::LoggedGroup complete, lost;
    complete.blocks[0] = 0x232D, complete.blocks[1] = 0x0568, complete.blocks[2] = 0xE0CD;
    complete.blocks[3] = 0x522D;
    // Block index 2 becomes the one difference between the two groups. Its bit in the mask is 1 <<
    // 2 = 0x04, and the mask, not the zero value, says that the block was not received.
    lost = complete;
    lost.blocks[2] = 0;
    lost.missing = 0x04;  // block C
    const auto t = std::chrono::system_clock::now();
    std::string error;
    {
        // The writer lives in this inner scope, so it is destroyed before readGroupLog opens the
        // same path.
        auto writer = rdslog::SpyLogWriter::create(path.string(), "fmradio", 99500, &error);
        ASSERT_TRUE(writer) << error;
        EXPECT_TRUE(writer->write(complete, t));
        EXPECT_TRUE(writer->write(lost, t + std::chrono::milliseconds(88)));
    }
    const auto back = rdslog::readGroupLog(path.string(), &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->format, rdslog::GroupLogFormat::RdsSpy);
    EXPECT_EQ(back->headerFrequencyKHz, 99500u);
    ASSERT_EQ(back->groups.size(), 2u);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(back->groups[0].blocks[k], complete.blocks[k]);
    EXPECT_EQ(back->groups[1].missing, 0x04);
    EXPECT_EQ(back->groups[0].time, rdslog::spyTimeStamp(t));
    // Ten characters of date, a space and eleven of time: 10 + 1 + 11 = 22.
    EXPECT_EQ(back->groups[0].time.size(), 22u);  // yyyy/mm/dd hh:mm:ss.cc
    std::filesystem::remove(path);
    EXPECT_FALSE(rdslog::SpyLogWriter::create("/nonexistent-dir/x.spy", "fmradio", 0, &error));
    EXPECT_EQ(error, "/nonexistent-dir/x.spy: cannot be written");
}

TEST(GroupLogFiles, DecodePlacesAnEventAtItsLogLine) {
    std::string error;
    // Lines 0 and 2 are complete; the stack replays only those.
    const auto log = rdslog::parseGroupLog(
        "% Freq 87600\n1234 0000 0000 0000\n1234 ---- 0000 0000\n1234 0001 0000 0000\n", &error);
    ASSERT_TRUE(log) << error;
    // lineOf takes a count of complete groups, from 1, and returns an index into all of the log's
    // group lines, from 0. The second complete group is at index 2, past the line with "----".
    fmradio::LogPosition position(*log);
    EXPECT_EQ(position.completeGroups(), 2u);
    EXPECT_EQ(position.lineOf(1), 0u);
    EXPECT_EQ(position.lineOf(2), 2u);
    EXPECT_EQ(position.lineOf(9), 2u);  // past the end: the last
    // A group is 104 bits at 1187.5 bit/s, about 87.6 ms. Index 2 means three groups sent, about
    // 0.263 s: the incomplete line took its time on air too.
    EXPECT_NEAR(fmradio::LogPosition::secondsOf(2), 3 * 104.0 / 1187.5, 1e-9);
    EXPECT_EQ(fmradio::replayFrequency(*log), 87600u);
    rdslog::GroupLog spy;
    spy.groups.resize(1);
    // 101900 is used as it stands. No header frequency (0), one off the 100 kHz raster (101950)
    // and one below 87.5 MHz (76500) fall back to 100000.
    for (const auto &[header, expected] :
         {std::pair{101900u, 101900u}, {0u, 100000u}, {101950u, 100000u}, {76500u, 100000u}}) {
        spy.headerFrequencyKHz = header;
        EXPECT_EQ(fmradio::replayFrequency(spy), expected) << header;
    }
}

TEST(GroupLogFiles, OpenDataAppsAndRegionalVariantsAreShown) {
    fmradio::StationSnapshot s;
    s.hasRds = true;
    fmradio::StationDetails &d = s.details;
    // YLE Suomi's method B list at 94.0 MHz, as the capture sends it, regional ones marked.
    d.afKHz = {94300, 97900, 89600};
    d.afRegionalKHz = {94300, 97900};
    d.afMethod = 'B';
    d.afComplete = true;
    // The second field is twice the group type, plus 1 for version B: 22 gives 11A, 16 gives 8A.
    // With -1 no group is assigned, which reads "(3A only)" in the text and "none" in the JSON.
    d.openDataApps = {{0x4BD7, 22, fmradio::openDataAppName(0x4BD7)},
                      {0xCD46, 16, fmradio::openDataAppName(0xCD46)},
                      {0x1BC9, -1, fmradio::openDataAppName(0x1BC9)}};
    EXPECT_EQ(fmradio::afShown(d), "89.6, regional 94.3 97.9");
    EXPECT_EQ(fmradio::openDataAppsShown(d),
              "4BD7 RadioText Plus (RT+) in 11A, CD46 RDS-TMC (ALERT-C) in 8A, 1BC9 (3A only)");
    const auto j = nlohmann::json::parse(fmradio::eventJson("oda", 1.0, s));
    EXPECT_EQ(j["af"], nlohmann::json({94300, 97900, 89600}));
    EXPECT_EQ(j["af_regional"], nlohmann::json({94300, 97900}));
    ASSERT_EQ(j["oda"].size(), 3u);
    EXPECT_EQ(
        j["oda"][0],
        nlohmann::json({{"aid", "4BD7"}, {"group", "11A"}, {"name", "RadioText Plus (RT+)"}}));
    // An application without a known name has no "name" key at all, rather than an empty one.
    EXPECT_EQ(j["oda"][2], nlohmann::json({{"aid", "1BC9"}, {"group", "none"}}));
}

}  // namespace
