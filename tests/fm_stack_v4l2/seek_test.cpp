// Tuning and hardware seeks on the fake device: where a seek ends in each band and frequency
// unit, a stop during a seek (interrupted, or waited for where the driver cannot be
// interrupted), and a tune that replaces a seek.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "v4l2_fixture.hpp"

namespace {

using fmv4l2_test::V4l2StackTest;

// 93.4 is heard by the device's seek but lies below the stack's search level (30 %).
const std::string kStations =
    "station 88300 40000 stereo -\nstation 90100 25000 mono -\nstation 93400 15000 mono -\n"
    "station 99500 50000 stereo -\n";

struct SeekCase {
    uint8_t band;
    uint32_t from;
    uint32_t upward;
    uint8_t status;
    uint32_t kHz;
};

constexpr SeekCase kSeeks[] = {
    {0, 87500, 1, FMS_SEEK_SUCCESSED, 88300},           {0, 88300, 1, FMS_SEEK_SUCCESSED, 90100},
    {0, 90100, 1, FMS_SEEK_SUCCESSED, 99500},  // past the weak 93.4
    {0, 99500, 1, FMS_SEEK_REACHED_BAND_LIMIT, 108000}, {0, 99500, 0, FMS_SEEK_SUCCESSED, 90100},
    {0, 88300, 0, FMS_SEEK_REACHED_BAND_LIMIT, 87500},  {1, 76000, 1, FMS_SEEK_SUCCESSED, 88300},
    {1, 90100, 1, FMS_SEEK_REACHED_BAND_LIMIT, 91000},  // 99.5 lies beyond band 1
    {1, 88300, 0, FMS_SEEK_REACHED_BAND_LIMIT, 76000},
};

TEST_F(V4l2StackTest, SeeksEndOnAStationOrAtTheBandEdgeInEveryUnit) {
    struct Unit {
        const char *what;
        const char *tunerCaps;
    } units[] = {
        {"62.5 Hz", "tuner_caps low stereo bounded\n"},
        {"62.5 kHz", "tuner_caps stereo bounded\n"},
        {"1 Hz", "tuner_caps 1hz stereo bounded\n"},
        {"62.5 Hz, limits set by the stack", "tuner_caps low stereo bounded prog_lim\n"},
    };
    for (const Unit &u : units) {
        SCOPED_TRACE(u.what);
        open(std::string(u.tunerCaps) + kStations);
        for (const SeekCase &c : kSeeks) {
            SCOPED_TRACE(std::to_string(c.band) + " " + std::to_string(c.from) +
                         (c.upward != 0 ? " up" : " down"));
            const size_t at = statusCount();
            ASSERT_EQ(fm().FM_SetBand(handle_, c.band), FMS_PENDING);
            tuneTo(c.from);
            ASSERT_EQ(fm().FM_Seek(handle_, 0, c.upward), FMS_PENDING);
            const fmsim_test::StatusRecord r = answer(FMS_CMD_SEEK, at);
            EXPECT_EQ(r.status, c.status);
            EXPECT_EQ(r.value, c.kHz);
            // In 62.5 kHz steps the device sits up to half a step off the 100 kHz raster.
            EXPECT_NEAR(fakeradio::lastDevice().kHz, c.kHz, 32);
        }
        close();
    }
}

// A stop interrupts the seek's ioctl with the signal and answers where it stopped, on the
// 100 kHz raster; where the driver waits through signals, the stop answers when the seek ends.
TEST_F(V4l2StackTest, AStopEndsTheSeekWithOneAnswer) {
    struct Case {
        const char *what;
        const char *device;
        uint32_t interrupted;
    } cases[] = {
        {"interruptible", "seek_step_ms 40\nseek_interruptible 1\n", 1},
        {"uninterruptible", "seek_step_ms 4\nseek_interruptible 0\n", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        open(c.device);
        tuneTo(87500);
        const size_t at = statusCount();
        ASSERT_EQ(fm().FM_Seek(handle_, 0, 1), FMS_PENDING);
        // The device is seeking once its seek count moved.
        ASSERT_TRUE(waitForDevice([](const fakeradio::Snapshot &d) { return d.seeks > 0; }));
        ASSERT_EQ(fm().FM_Seek(handle_, 1, 0), FMS_PENDING);
        const fmsim_test::StatusRecord r = answer(FMS_CMD_SEEK, at);
        EXPECT_EQ(r.status, FMS_SEEK_STOPPED);
        EXPECT_EQ(r.value % 100, 0u);
        EXPECT_GE(r.value, 87500u);
        EXPECT_LE(r.value, 108000u);
        const fakeradio::Snapshot device = fakeradio::lastDevice();
        EXPECT_EQ(device.kHz, r.value);
        EXPECT_EQ(device.seeksInterrupted, c.interrupted);
        if (c.interrupted == 0) {
            EXPECT_EQ(r.value, 108000u);  // the seek ran to its end
        }
        barrier();
        EXPECT_EQ(answerCount(FMS_CMD_SEEK, at), 1u);
        close();
    }
}

// A tune during a seek ends it without a seek answer; a second seek replaces the first.
TEST_F(V4l2StackTest, ATuneOrANewSeekReplacesTheRunningSeek) {
    open("seek_step_ms 10\n" + kStations);
    tuneTo(87500);
    size_t at = statusCount();
    ASSERT_EQ(fm().FM_Seek(handle_, 0, 0), FMS_PENDING);  // down from 87.5: a long way to 76.0
    ASSERT_TRUE(waitForDevice([](const fakeradio::Snapshot &d) { return d.seeks > 0; }));
    tuneTo(99500);
    barrier();
    EXPECT_FALSE(answered(FMS_CMD_SEEK, at));
    EXPECT_EQ(fakeradio::lastDevice().kHz, 99500u);

    // The replacing seek goes on from wherever the first one had got to: from 92.0 up, that
    // is below 99.5 for long, and down from there the first station is 90.1.
    tuneTo(92000);
    at = statusCount();
    ASSERT_EQ(fm().FM_Seek(handle_, 0, 1), FMS_PENDING);
    ASSERT_EQ(fm().FM_Seek(handle_, 0, 0), FMS_PENDING);
    const fmsim_test::StatusRecord r = answer(FMS_CMD_SEEK, at);
    EXPECT_EQ(r.status, FMS_SEEK_SUCCESSED);
    EXPECT_EQ(r.value, 90100u);
    barrier();
    EXPECT_EQ(answerCount(FMS_CMD_SEEK, at), 1u);
}

}  // namespace

// selvor carries a seek that reached the top of band 1 over into band 0 from inside the
// callback, on the stack's worker thread: band, tune and seek again, with no answer waited for.
TEST_F(V4l2StackTest, ASeekCarriedOverFromInsideTheCallback) {
    open(kStations);
    ASSERT_EQ(fm().FM_SetBand(handle_, 1), FMS_PENDING);
    tuneTo(90100);
    std::atomic<int> carried{0};  // 1: carried over, -1: an entry refused
    client().locked([&] {
        client().hook = [&](const fmsim_test::StatusRecord &r) {
            if (r.command != FMS_CMD_SEEK || r.status != FMS_SEEK_REACHED_BAND_LIMIT ||
                r.value != 91000)
                return;
            const bool accepted = fm().FM_SetBand(handle_, 0) == FMS_PENDING &&
                                  fm().FM_Tune(handle_, r.value) == FMS_PENDING &&
                                  fm().FM_Seek(handle_, 0, 1) == FMS_PENDING;
            carried = accepted ? 1 : -1;
        };
        return 0;
    });
    const size_t at = statusCount();
    ASSERT_EQ(fm().FM_Seek(handle_, 0, 1), FMS_PENDING);
    fmsim_test::StatusRecord found{};
    ASSERT_TRUE(client().waitFor([&] {
        for (size_t i = at; i < client().statuses.size(); ++i) {
            if (client().statuses[i].command == FMS_CMD_SEEK &&
                client().statuses[i].status == FMS_SEEK_SUCCESSED) {
                found = client().statuses[i];
                return true;
            }
        }
        return false;
    }));
    EXPECT_EQ(carried.load(), 1);
    EXPECT_EQ(found.value, 99500u);  // past the weak 93.4 in band 0
    close();
    client().locked([] {
        client().hook = nullptr;
        return 0;
    });
}
