// The stack through its entries on a recording and the fake chain: power, tuning as an offset
// within the recording, the band cut to what it covers, seeks that stop on a station and pass
// over what is none, RDS in the byte-stream format, and a close while the source blocks.
#include <fms_api.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <group_log.hpp>

#include "fake_rtl_tcp_server.hpp"
#include "rtl_tcp_source.hpp"
#include "sdr_fixture.hpp"
#include "stack_stream.hpp"

namespace fmsdr_test {
namespace {

constexpr uint32_t kSearchLevel = 30;  // the stack's default

TEST_F(SdrStackTest, PowersOnTunesByOffsetAndReadsTheCarrier) {
    FakeAir air;
    air.carriers = {carrierAt(98300, 64, true)};
    open(air);
    // Power-on tunes to the bottom of what the recording covers of band 0.
    uint32_t words[3] = {};
    ASSERT_EQ(FM_GetCurrentStatus(handle_, words), FMS_SUCCESSED);
    EXPECT_EQ(words[0], kLowKHz);
    EXPECT_EQ(words[1] & 0x01u, 0x01u);

    tuneTo(98300);
    EXPECT_EQ(rssi(), 64u);
    EXPECT_EQ(chainLog().offsetHz, 300000);
    EXPECT_EQ(chainLog().rateHz, 2400000u);
    ASSERT_EQ(FM_GetCurrentStatus(handle_, words), FMS_SUCCESSED);
    EXPECT_EQ(words[1] & 0x04u, 0x04u) << "stereo: the carrier has a pilot";

    tuneTo(97000);
    EXPECT_LT(rssi(), kSearchLevel);
    EXPECT_EQ(chainLog().offsetHz, -1000000);
}

TEST_F(SdrStackTest, TheBandIsCutToWhatTheRecordingCovers) {
    open(FakeAir{});
    // Band 0 reaches only 96.9 to 99.1 MHz here.
    EXPECT_EQ(FM_Tune(handle_, kLowKHz - 100), FMS_INVALID_PARAMETER);
    EXPECT_EQ(FM_Tune(handle_, kHighKHz + 100), FMS_INVALID_PARAMETER);
    EXPECT_EQ(FM_SetBand(handle_, 2), FMS_INVALID_PARAMETER);

    // With nothing on air a seek runs to the edge of the cut band.
    StatusRecord r = seek(true);
    EXPECT_EQ(r.status, FMS_SEEK_REACHED_BAND_LIMIT);
    EXPECT_EQ(r.value, kHighKHz);
    r = seek(false);
    EXPECT_EQ(r.status, FMS_SEEK_REACHED_BAND_LIMIT);
    EXPECT_EQ(r.value, kLowKHz);
    uint32_t words[3] = {};
    ASSERT_EQ(FM_GetCurrentStatus(handle_, words), FMS_SUCCESSED);
    EXPECT_EQ(words[0], kLowKHz);

    // Band 1 (76 to 91 MHz) it does not reach at all: taken, yet nothing in it tunes, and a
    // seek ends at its edge at once, to be carried over into band 0.
    ASSERT_EQ(FM_SetBand(handle_, 1), FMS_PENDING);
    EXPECT_EQ(FM_Tune(handle_, 88000), FMS_INVALID_PARAMETER);
    r = seek(true);
    EXPECT_EQ(r.status, FMS_SEEK_REACHED_BAND_LIMIT);
    EXPECT_EQ(r.value, fmstack::kBand1.high);
    ASSERT_EQ(FM_SetBand(handle_, 0), FMS_PENDING);
    tuneTo(kHighKHz);
}

TEST_F(SdrStackTest, SeekStopsOnAStationAndPassesOverWhatIsNone) {
    FakeAir air;
    air.carriers = {
        carrierAt(97300, 80, false),                       // strong, but no pilot and no RDS: noise
        carrierAt(97700, 12, true),                        // a pilot, below the search level
        carrierAt(98500, 55, true),                        // a station
        carrierAt(98900, 40, false, {fmsdr::RdsGroup{}}),  // RDS and no pilot: a station too
    };
    open(air);
    StatusRecord r = seek(true);
    EXPECT_EQ(r.status, FMS_SEEK_SUCCESSED);
    EXPECT_EQ(r.value, 98500u);
    EXPECT_EQ(rssi(), 55u);
    r = seek(true);
    EXPECT_EQ(r.status, FMS_SEEK_SUCCESSED);
    EXPECT_EQ(r.value, 98900u);
    r = seek(false);
    EXPECT_EQ(r.status, FMS_SEEK_SUCCESSED);
    EXPECT_EQ(r.value, 98500u);

    // With the level above the station's strength, the seek goes on past it.
    ASSERT_EQ(FM_RssiSearchLevel(handle_, 60), FMS_PENDING);
    r = seek(false);
    EXPECT_EQ(r.status, FMS_SEEK_REACHED_BAND_LIMIT);
    EXPECT_EQ(r.value, kLowKHz);
}

TEST_F(SdrStackTest, RequestsNeedPowerAndAValidHandle) {
    open(FakeAir{}, /*powerOn=*/false);
    EXPECT_EQ(FM_Tune(handle_, 98000), FMS_FAILED_FM_NOT_ON);
    EXPECT_EQ(FM_Seek(handle_, 0, 1), FMS_FAILED_FM_NOT_ON);
    EXPECT_EQ(FM_RssiGet(handle_), FMS_FAILED_FM_NOT_ON);
    EXPECT_EQ(FM_Tune(handle_ + 1, 98000), FMS_INVALID_PARAMETER);
    EXPECT_EQ(FM_SetAF(handle_, 1), FMS_FAILED);
    uint32_t word = 0;
    FmStackHandle second = 0;
    EXPECT_EQ(FM_Create(&word, &StackClient::callback, &second), FMS_FAILED_ALREADY_PENDING);
}

// Groups of a real reception, as the chain would hand them over.
std::vector<fmsdr::RdsGroup> capturedGroups(size_t count) {
    const std::filesystem::path p =
        std::filesystem::path(FM_CAPTURE_DIR) / "CZ_232D_CRo-Vltava_2020-08-21_17-28-18.spy";
    std::string error;
    const auto log = rdslog::readGroupLog(p.string(), &error);
    std::vector<fmsdr::RdsGroup> groups;
    if (!log) return groups;
    for (const rdslog::LoggedGroup &g : log->groups) {
        if (groups.size() == count) break;
        fmsdr::RdsGroup group;
        for (size_t k = 0; k < 4; ++k) {
            const bool missing = (g.missing >> k) & 1;
            group[k] = {g.blocks[k], static_cast<uint8_t>((FMS_RDS_BLOCK_A + (k == 3 ? 4 : k)) |
                                                          (missing ? FMS_RDS_BLOCK_ERROR : 0))};
        }
        groups.push_back(group);
    }
    return groups;
}

TEST_F(SdrStackTest, DeliversRdsInTheByteStreamFormat) {
    const std::vector<fmsdr::RdsGroup> groups = capturedGroups(8);
    if (groups.empty()) GTEST_SKIP() << "no captures at " << FM_CAPTURE_DIR;
    FakeAir air;
    air.carriers = {carrierAt(98500, 60, true, groups), carrierAt(97500, 60, true)};
    open(air);
    tuneTo(98500);
    ASSERT_EQ(FM_SetRDS(handle_, 1), FMS_PENDING);
    const size_t wanted = groups.size() * FMS_RDS_BYTES_PER_GROUP;
    ASSERT_TRUE(client().waitFor([&] { return client().rdsBytes.size() >= wanted; }));

    // The groups in order, three bytes a block: high, low, status. The air sends them in a
    // loop from the tune on; those sent before RDS was switched on are not delivered (a
    // slow machine may take longer than a group to switch it on), so the stream starts with
    // whichever group came first after that.
    const auto [bytes, chunks] =
        client().locked([] { return std::make_pair(client().rdsBytes, client().chunkSizes); });
    auto blockAt = [&](size_t g, size_t k) {
        const size_t at = g * FMS_RDS_BYTES_PER_GROUP + k * FMS_RDS_BYTES_PER_BLOCK;
        return fmsdr::RdsBlock{uint16_t(bytes[at] << 8 | bytes[at + 1]), uint8_t(bytes[at + 2])};
    };
    size_t first = 0;
    while (first < groups.size() && (blockAt(0, 0).data != groups[first][0].data ||
                                     blockAt(0, 1).data != groups[first][1].data))
        ++first;
    ASSERT_LT(first, groups.size()) << "the first group delivered is none the air sent";
    for (size_t g = 0; g < groups.size(); ++g) {
        const fmsdr::RdsGroup &sent = groups[(first + g) % groups.size()];
        for (size_t k = 0; k < 4; ++k) {
            EXPECT_EQ(blockAt(g, k).data, sent[k].data) << g << " " << k;
            EXPECT_EQ(blockAt(g, k).status, sent[k].status) << g << " " << k;
        }
    }
    // Gathered four blocks to an event.
    for (const size_t c : chunks) EXPECT_EQ(c, FMS_RDS_BYTES_PER_GROUP);

    // After a tune's answer no byte of the old station follows; switched off, none at all.
    tuneTo(97500);
    const size_t afterTune = client().locked([] { return client().rdsBytes.size(); });
    ASSERT_TRUE(chainHears(2400000));
    EXPECT_EQ(client().locked([] { return client().rdsBytes.size(); }), afterTune);
    tuneTo(98500);
    ASSERT_TRUE(client().waitFor([&] { return client().rdsBytes.size() > afterTune; }));
    ASSERT_EQ(FM_SetRDS(handle_, 0), FMS_PENDING);
    answer(FMS_CMD_SET_RDS, statusCount() - 1);
    ASSERT_TRUE(chainHears(240000));  // a block the stack may have had in hand
    const size_t afterOff = client().locked([] { return client().rdsBytes.size(); });
    ASSERT_TRUE(chainHears(2400000));
    EXPECT_EQ(client().locked([] { return client().rdsBytes.size(); }), afterOff);
}

TEST_F(SdrStackTest, ADongleIsRetunedAboveTheStation) {
    FakeRtlTcpServer server(std::vector<uint8_t>(1024, 128), 100000);
    fmtest::setEnv("FM_SDR_SOURCE", server.setting().c_str());
    open(FakeAir{});
    const size_t before = server.commands().size();
    tuneTo(95000);
    EXPECT_TRUE(server.waitForCommandWith(
        static_cast<uint8_t>(fmsdr::RtlTcpCommand::CentreFrequency), 95250000u, before));
    EXPECT_EQ(chainLog().offsetHz, -250000);
    EXPECT_EQ(chainLog().rateHz, 1024000u);
}

TEST_F(SdrStackTest, ClosesWhileTheSourceSendsNothing) {
    FakeRtlTcpServer server({}, 0);  // greets, then stalls
    fmtest::setEnv("FM_SDR_SOURCE", server.setting().c_str());
    open(FakeAir{});
    tuneTo(99000);
    const size_t at = statusCount();
    ASSERT_EQ(FM_Seek(handle_, 0, 1), FMS_PENDING);  // waits for samples that never come
    EXPECT_TRUE(closeWithin());
    EXPECT_EQ(client().locked([&] { return client().findStatus(FMS_CMD_SEEK, at, nullptr); }),
              false);
}

TEST_F(SdrStackTest, ABadSourceFailsInit) {
    fmtest::setEnv("FM_SDR_SOURCE", ("raw:" + dir_.file("none.cu8") + ",rate=1,centre=1").c_str());
    testing::internal::CaptureStderr();
    EXPECT_EQ(FM_Init(), FMS_FAILED);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "FMS_API (SDR): cannot use raw:" + dir_.file("none.cu8") + ",rate=1,centre=1: " +
                       dir_.file("none.cu8") + ": No such file or directory\n");
}

}  // namespace
}  // namespace fmsdr_test
