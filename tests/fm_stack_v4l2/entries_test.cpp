// The V4L2 stack's entries on the fake device: one row per entry (what the stack does, the
// result and the answer), the lifecycle, and the refusals of the open.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>

#include "stack_stream.hpp"
#include "v4l2_fixture.hpp"

namespace {

using fmsim_test::StackClient;
using fmv4l2_test::kFakePath;
using fmv4l2_test::V4l2StackTest;

// Drives the V4L2 stack against a fake radio device described in a few lines of text. A call
// returns its result at once; FMS_PENDING means that an answer follows later as a command status,
// which the client records. The command tests note the number of recorded statuses, make the call,
// wait for its answer and read the device's state from fakeradio::lastDevice(). A barrier then
// brings out answers that should not have come. FM_Init, FM_Create, FM_Destroy and FM_Deinit have
// to run in that order around the other calls.
constexpr uint8_t kNoAnswer = 0xFF;
// 95.0 MHz lies in band 0 but outside band 1, which the FM_SetBand rows rely on.
constexpr uint32_t kStationKHz = 95000;
// A stereo station at 60 % (39321 of the device's 0 to 65535), a volume control of 0 to 15.
const char *const kDevice = "station 95000 39321 stereo -\nvolume_range 0 15\n";

// One call and what must follow from it. result is what the call returns at once; command, status
// and value describe the later answer and are checked only when command is set. A value left empty
// is not compared.
struct Row {
    const char *entry;
    const char *does;  // what the stack does with the device
    // Takes the handle as an argument because the table is also built without a session, just to
    // collect its names.
    std::function<uint32_t(FmStackHandle)> call;
    uint32_t result;
    uint8_t command = kNoAnswer;  // the answer's command, kNoAnswer for none
    uint8_t status = FMS_SUCCESSED;
    std::optional<uint32_t> value = std::nullopt;
    // What the device shows afterwards, if anything.
    std::function<bool(const fakeradio::Snapshot &)> device = nullptr;
};

// In this order on a powered receiver tuned to the station; the last rows power it off.
std::vector<Row> entryTable() {
    // The lambdas capture by reference and are called after this function has returned. That works
    // because fm is itself a reference: the object behind it has to outlive this function, which a
    // local copy would not.
    const auto &fm = fmv4l2_test::stack();
    using S = fakeradio::Snapshot;
    // Rows lean on the state left by earlier ones. Getters such as FM_GetMoSt follow the setter
    // whose value they return. The move to band 1 takes the device to 76.0, so band 0 and a new
    // tune to 95.0 have to come before the seek, which then runs to 108.0. Scaled values: volume
    // 32767 * 15 / 65535 is just under 7.5, so the control gets 7, and the signal 39321 * 100 /
    // 65535 is 60. FM_Disable stands near the end, as the rows after it expect a receiver that is
    // off.
    return {
        {"FM_Enable", "already on: nothing", [&](FmStackHandle h) { return fm.FM_Enable(h); },
         FMS_PENDING, FMS_CMD_POWER_ON, FMS_FM_ALREADY_ON},
        {"FM_GetCurrentStatus", "frequency, flags (tuner's stereo), no audio path; at once",
         [&](FmStackHandle h) {
             // The 7 shows whether the third word was written: it must come back as 0.
             uint32_t words[3] = {0, 0, 7};
             const uint32_t r = fm.FM_GetCurrentStatus(h, words);
             // A wrong word is reported as FMS_STATUS_LAST, which fails the row's check for
             // FMS_SUCCESSED.
             return words[0] == kStationKHz &&
                            words[1] ==
                                (fmstack::kStatusFlagPowered | fmstack::kStatusFlagStereo) &&
                            words[2] == 0
                        ? r
                        : FMS_STATUS_LAST;
         },
         FMS_SUCCESSED},
        {"FM_MuteRadio", "code 0: V4L2_CID_AUDIO_MUTE 1",
         [&](FmStackHandle h) { return fm.FM_MuteRadio(h, 0); }, FMS_PENDING, FMS_CMD_SET_MUTE,
         FMS_SUCCESSED, 0, [](const S &s) { return s.mute == 1; }},
        {"FM_GetMuteMode", "the code kept", [&](FmStackHandle h) { return fm.FM_GetMuteMode(h); },
         FMS_PENDING, FMS_CMD_GET_MUTE_MODE, FMS_SUCCESSED, 0},
        {"FM_MuteRadio", "code 2: sound on, V4L2_CID_AUDIO_MUTE 0",
         [&](FmStackHandle h) { return fm.FM_MuteRadio(h, 2); }, FMS_PENDING, FMS_CMD_SET_MUTE,
         FMS_SUCCESSED, 2, [](const S &s) { return s.mute == 0; }},
        {"FM_GetMuteMode", "the code kept", [&](FmStackHandle h) { return fm.FM_GetMuteMode(h); },
         FMS_PENDING, FMS_CMD_GET_MUTE_MODE, FMS_SUCCESSED, 2},
        {"FM_SetVolume", "65535: the control's maximum",
         [&](FmStackHandle h) { return fm.FM_SetVolume(h, -1, 0); }, FMS_PENDING,
         FMS_CMD_SET_VOLUME, FMS_SUCCESSED, 65535, [](const S &s) { return s.volume == 15; }},
        {"FM_SetVolume", "32767: scaled into the control's 0 to 15",
         [&](FmStackHandle h) { return fm.FM_SetVolume(h, 32767, 0); }, FMS_PENDING,
         FMS_CMD_SET_VOLUME, FMS_SUCCESSED, 32767, [](const S &s) { return s.volume == 7; }},
        {"FM_GetVolume", "the 16-bit level kept",
         [&](FmStackHandle h) { return fm.FM_GetVolume(h); }, FMS_PENDING, FMS_CMD_GET_VOLUME,
         FMS_SUCCESSED, 32767},
        {"FM_SetMoSt", "1: audmode mono", [&](FmStackHandle h) { return fm.FM_SetMoSt(h, 1); },
         FMS_PENDING, FMS_CMD_SET_MOST, FMS_SUCCESSED, 1,
         [](const S &s) { return s.audmode == V4L2_TUNER_MODE_MONO; }},
        {"FM_GetMoSt", "the mode kept", [&](FmStackHandle h) { return fm.FM_GetMoSt(h); },
         FMS_PENDING, FMS_CMD_GET_MOST, FMS_SUCCESSED, 1},
        {"FM_SetMoSt", "0: audmode stereo", [&](FmStackHandle h) { return fm.FM_SetMoSt(h, 0); },
         FMS_PENDING, FMS_CMD_SET_MOST, FMS_SUCCESSED, 0,
         [](const S &s) { return s.audmode == V4L2_TUNER_MODE_STEREO; }},
        {"FM_SetDeemphasisMode", "V4L2_CID_TUNE_DEEMPHASIS 2 (75 us)",
         [&](FmStackHandle h) { return fm.FM_SetDeemphasisMode(h, 2); }, FMS_PENDING,
         FMS_CMD_SET_DEEMPHASIS_MODE, FMS_SUCCESSED, 2,
         [](const S &s) { return s.deemphasis == V4L2_DEEMPHASIS_75_uS; }},
        {"FM_SetDeemphasisMode", "beyond the control's menu: refused",
         [&](FmStackHandle h) { return fm.FM_SetDeemphasisMode(h, 3); }, FMS_INVALID_PARAMETER},
        {"FM_GetDemphMode", "read back from the control",
         [&](FmStackHandle h) { return fm.FM_GetDemphMode(h); }, FMS_PENDING,
         FMS_CMD_GET_DEEMPHASIS_MODE, FMS_SUCCESSED, 2},
        {"FM_RssiGet", "VIDIOC_G_TUNER signal in percent",
         [&](FmStackHandle h) { return fm.FM_RssiGet(h); }, FMS_PENDING, FMS_CMD_GET_RSSI,
         FMS_SUCCESSED, 60},
        {"FM_RssiSearchLevel", "kept: the seek goes on past weaker stations",
         [&](FmStackHandle h) { return fm.FM_RssiSearchLevel(h, 40); }, FMS_PENDING,
         FMS_CMD_SET_RSSI_SEARCH_LEVEL, FMS_SUCCESSED, 40},
        {"FM_RssiSearchLevel", "above 100: refused",
         [&](FmStackHandle h) { return fm.FM_RssiSearchLevel(h, 101); }, FMS_INVALID_PARAMETER},
        {"FM_GetRSSISearchLevel", "the level kept",
         [&](FmStackHandle h) { return fm.FM_GetRSSISearchLevel(h); }, FMS_PENDING,
         FMS_CMD_GET_RSSI_SEARCH_LEVEL, FMS_SUCCESSED, 40},
        {"FM_GetCurrentFreq", "the tuned frequency",
         [&](FmStackHandle h) { return fm.FM_GetCurrentFreq(h); }, FMS_PENDING,
         FMS_CMD_GET_CURRENT_STATUS, FMS_SUCCESSED, kStationKHz},
        {"FM_Tune", "outside the band: refused",
         [&](FmStackHandle h) { return fm.FM_Tune(h, 80000); }, FMS_INVALID_PARAMETER},
        {"FM_SetBand", "band 1: 95.0 lies outside, the device is tuned to 76.0",
         [&](FmStackHandle h) { return fm.FM_SetBand(h, 1); }, FMS_PENDING, FMS_CMD_SET_BAND,
         FMS_SUCCESSED, 1, [](const S &s) { return s.kHz == 76000; }},
        {"FM_GetBandMode", "the band", [&](FmStackHandle h) { return fm.FM_GetBandMode(h); },
         FMS_PENDING, FMS_CMD_GET_BAND_MODE, FMS_SUCCESSED, 1},
        {"FM_SetBand", "no band 2: refused", [&](FmStackHandle h) { return fm.FM_SetBand(h, 2); },
         FMS_INVALID_PARAMETER},
        {"FM_SetBand", "band 0", [&](FmStackHandle h) { return fm.FM_SetBand(h, 0); }, FMS_PENDING,
         FMS_CMD_SET_BAND, FMS_SUCCESSED, 0},
        {"FM_Tune", "VIDIOC_S_FREQUENCY", [&](FmStackHandle h) { return fm.FM_Tune(h, 95000); },
         FMS_PENDING, FMS_CMD_TUNE, FMS_SUCCESSED, kStationKHz,
         [](const S &s) { return s.kHz == kStationKHz; }},
        {"FM_Seek", "a stop with no seek running: nothing",
         [&](FmStackHandle h) { return fm.FM_Seek(h, 1, 0); }, FMS_SUCCESSED},
        {"FM_Seek", "VIDIOC_S_HW_FREQ_SEEK up: nothing above 95.0, the band's edge",
         [&](FmStackHandle h) { return fm.FM_Seek(h, 0, 1); }, FMS_PENDING, FMS_CMD_SEEK,
         FMS_SEEK_REACHED_BAND_LIMIT, 108000, [](const S &s) { return s.kHz == 108000; }},
        {"FM_SetRDS", "on", [&](FmStackHandle h) { return fm.FM_SetRDS(h, 1); }, FMS_PENDING,
         FMS_CMD_SET_RDS, FMS_SUCCESSED, 1},
        {"FM_SetRdsRbds", "without effect: the device reads RDS and RBDS alike",
         [&](FmStackHandle h) { return fm.FM_SetRdsRbds(h, 1); }, FMS_SUCCESSED},
        {"FM_AudioEnable", "without effect: the audio is on while the device is open",
         [&](FmStackHandle h) { return fm.FM_AudioEnable(h); }, FMS_SUCCESSED},
        {"FM_SetAudioPath", "no audio routing in V4L2: refused",
         [&](FmStackHandle h) { return fm.FM_SetAudioPath(h, 1); }, FMS_FAILED},
        {"FM_SetStereoBlend", "no blend control in V4L2: refused",
         [&](FmStackHandle h) { return fm.FM_SetStereoBlend(h, 1); }, FMS_FAILED},
        {"FM_GetMostBlend", "no blend control in V4L2: refused",
         [&](FmStackHandle h) { return fm.FM_GetMostBlend(h); }, FMS_FAILED},
        {"FM_SetAF", "no alternative-frequency jumps: refused",
         [&](FmStackHandle h) { return fm.FM_SetAF(h, 1); }, FMS_FAILED},
        {"FM_GetAFFreq", "no alternative-frequency jumps: refused",
         [&](FmStackHandle h) { return fm.FM_GetAFFreq(h); }, FMS_FAILED},
        {"FM_SetPauseLevel", "no alternative-frequency jumps: refused",
         [&](FmStackHandle h) { return fm.FM_SetPauseLevel(h, 1); }, FMS_FAILED},
        {"FM_SetPauseDuration", "no alternative-frequency jumps: refused",
         [&](FmStackHandle h) { return fm.FM_SetPauseDuration(h, 1); }, FMS_FAILED},
        {"FM_Disable", "power off: muted", [&](FmStackHandle h) { return fm.FM_Disable(h); },
         FMS_PENDING, FMS_CMD_POWER_OFF, FMS_SUCCESSED, std::nullopt,
         [](const S &s) { return s.mute == 1 && s.open; }},
        {"FM_Tune", "receiver off: refused", [&](FmStackHandle h) { return fm.FM_Tune(h, 95000); },
         FMS_FAILED_FM_NOT_ON},
        {"FM_RssiGet", "receiver off: refused", [&](FmStackHandle h) { return fm.FM_RssiGet(h); },
         FMS_FAILED_FM_NOT_ON},
    };
}

TEST_F(V4l2StackTest, EveryEntryOnTheFakeDevice) {
    open(kDevice);
    tuneTo(kStationKHz);
    // Passed to the barrier, since a receiver that is off refuses commands such as FM_RssiGet.
    bool powered = true;
    for (const Row &row : entryTable()) {
        SCOPED_TRACE(std::string(row.entry) + ": " + row.does);
        // Taken before the call, so that answer() looks only at statuses that arrive afterwards
        // and cannot pick up an earlier row's answer to the same command, as with the two
        // FM_MuteRadio rows.
        const size_t at = statusCount();
        EXPECT_EQ(row.call(handle_), row.result);
        if (row.command != kNoAnswer) {
            const fmsim_test::StatusRecord r = answer(row.command, at);
            EXPECT_EQ(r.status, row.status);
            if (row.value) {
                EXPECT_EQ(r.value, *row.value);
            }
        }
        // Looked at only after the answer has arrived; before that the command may not have
        // reached the device yet.
        if (row.device) {
            EXPECT_TRUE(row.device(fakeradio::lastDevice()));
        }
        // Has to come before the barrier, as the FM_Disable row has already left the receiver off.
        if (row.command == FMS_CMD_POWER_OFF) powered = false;
        barrier(powered);
        // Nothing more than the one answer, or none for a refusal or an entry without one.
        const size_t expected = row.command == kNoAnswer ? 0 : 1;
        // The barrier leaves one status of its own, hence + 1: an answered call adds 2 in all, a
        // refused one 1. An entry that answered twice, or answered after a refusal, would raise
        // the count.
        EXPECT_EQ(statusCount() - at, expected + 1);
    }
}

// The table and the lifecycle below cover every entry of the list.
TEST(V4l2StackEntries, TheTablesNameEveryEntry) {
    // These four manage the device and the session and have no row in the table; the lifecycle
    // test calls them.
    std::set<std::string> named = {"FM_Init", "FM_Create", "FM_Destroy", "FM_Deinit"};
    for (const Row &row : entryTable()) named.insert(row.entry);
    for (const std::string &name : fmv4l2_test::entryNames())
        EXPECT_EQ(named.count(name), 1u) << name;
    // The loop finds entries that have no row; the size finds the reverse, a row whose name is not
    // in the list.
    EXPECT_EQ(named.size(), static_cast<size_t>(FMS_ENTRY_COUNT));
}

// FM_Init opens the device, FM_Create the session on it; FM_Destroy ends the session (one at a
// time), FM_Deinit closes the device. In this order:
TEST_F(V4l2StackTest, LifecycleOpensAndClosesTheDevice) {
    // Only the config is written, without open(), as the steps make the FM_Init and FM_Create
    // calls themselves.
    writeConfig(kDevice);
    const auto &s = fm();
    uint32_t word = 7;
    FmStackHandle second = 0;
    // The lambdas read handle_ when they are called, not when the table is built. Steps after the
    // successful FM_Create therefore see the handle it wrote, and handle_ + 1 is then a different
    // one.
    struct Step {
        const char *entry;
        const char *does;
        std::function<uint32_t()> call;
        uint32_t result;
        std::optional<bool> deviceOpen = std::nullopt;  // afterwards, where it matters
    } steps[] = {
        {"FM_Init", "opens the device: VIDIOC_QUERYCAP, VIDIOC_G_TUNER",
         [&] { return s.FM_Init(); }, FMS_SUCCESSED, true},
        {"FM_Init", "again: the device is open already", [&] { return s.FM_Init(); }, FMS_SUCCESSED,
         true},
        {"FM_Create", "nowhere to write the handle: refused",
         [&] { return s.FM_Create(&word, &StackClient::callback, nullptr); },
         FMS_INVALID_PARAMETER},
        {"FM_Create", "the session: worker and reader threads, a handle",
         [&] { return s.FM_Create(&word, &StackClient::callback, &handle_); }, FMS_SUCCESSED},
        {"FM_Create", "a second session: refused",
         [&] { return s.FM_Create(&word, &StackClient::callback, &second); },
         FMS_FAILED_ALREADY_PENDING},
        {"FM_Enable", "another handle: refused", [&] { return s.FM_Enable(handle_ + 1); },
         FMS_INVALID_PARAMETER},
        {"FM_Destroy", "another handle: refused", [&] { return s.FM_Destroy(handle_ + 1); },
         FMS_INVALID_PARAMETER},
        {"FM_Destroy", "ends the session; the device stays open",
         [&] { return s.FM_Destroy(handle_); }, FMS_SUCCESSED, true},
        {"FM_Tune", "the ended session's handle: refused",
         [&] { return s.FM_Tune(handle_, kStationKHz); }, FMS_INVALID_PARAMETER},
        {"FM_Deinit", "closes the device", [&] { return s.FM_Deinit(); }, FMS_SUCCESSED, false},
        {"FM_Create", "without FM_Init: refused",
         [&] { return s.FM_Create(&word, &StackClient::callback, &second); }, FMS_FAILED, false},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(std::string(step.entry) + ": " + step.does);
        EXPECT_EQ(step.call(), step.result);
        if (step.deviceOpen) {
            EXPECT_EQ(fakeradio::lastDevice().open, *step.deviceOpen);
        }
    }
    // FM_Destroy takes the handle by value, so the variable still holds the ended session's
    // handle. second was offered to two refused calls and must have received none.
    EXPECT_NE(handle_, fmv4l2_test::kNoHandle);
    EXPECT_EQ(second, fmv4l2_test::kNoHandle);
    // Cleared so that no handle of an ended session stays behind in the fixture.
    handle_ = fmv4l2_test::kNoHandle;
}

// No device, no permission, no tuner: FM_Init fails and says which device and why.
TEST_F(V4l2StackTest, OpenRefusalsNameTheDeviceAndTheReason) {
    struct Case {
        const char *what;
        const char *setting;  // FM_V4L2_DEVICE; nullptr: unset
        const char *config;
        // Start of the message on stderr. A device has to report both radio and tuner: the third
        // case lacks the tuner, the fourth the radio, and both get the same refusal.
        const char *line;
    } cases[] = {
        {"a path that does not exist", "/dev/radio-none-here", "",
         "FMS_API (V4L2): cannot use /dev/radio-none-here: No such file or directory\n"},
        {"no permission", kFakePath, "open_error EACCES\n",
         "FMS_API (V4L2): cannot use /dev/radio-fake: Permission denied (the user needs read and "
         "write access to it: the video group or a udev rule)\n"},
        {"a device without a tuner", kFakePath, "caps radio rds readwrite\n",
         "FMS_API (V4L2): cannot use /dev/radio-fake: not a radio receiver (VIDIOC_QUERYCAP "
         "names no radio tuner)\n"},
        {"a video device, not a radio", kFakePath, "caps tuner\n",
         "FMS_API (V4L2): cannot use /dev/radio-fake: not a radio receiver"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        writeConfig(c.config);
        fmtest::setEnv("FM_V4L2_DEVICE", c.setting);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(fm().FM_Init(), FMS_FAILED);
        // Also ends the capture; gtest allows one capture of stderr at a time, so this has to
        // happen before the next round starts another.
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.rfind(c.line, 0), 0u) << err;
        uint32_t word = 0;
        // Without an open device there can be no session, so FM_Create fails too and must leave
        // handle_ empty.
        EXPECT_EQ(fm().FM_Create(&word, &StackClient::callback, &handle_), FMS_FAILED);
        EXPECT_EQ(handle_, fmv4l2_test::kNoHandle);
    }
}

// Without the setting the stack takes the first /dev/radioN there is.
TEST_F(V4l2StackTest, WithoutTheSettingTheFirstRadioNodeIsOpened) {
    // A real /dev/radio0 would be found by the search, and the expected message would not appear.
    if (std::filesystem::exists("/dev/radio0")) GTEST_SKIP() << "this machine has /dev/radio0";
    fmtest::unsetEnv("FM_V4L2_DEVICE");
    // Without its path variable the fake device is at no path, so the search runs through its 64
    // names and finds nothing.
    fmtest::unsetEnv(fakeradio::kDeviceVariable);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(fm().FM_Init(), FMS_FAILED);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "FMS_API (V4L2): no radio device: /dev/radio0 to /dev/radio63 do not exist (set "
              "FM_V4L2_DEVICE to the device's path)\n");

    // The fake now stands at the first name that the search tries. The tune below reaching it
    // shows that this device was opened.
    fmtest::setEnv(fakeradio::kDeviceVariable, "/dev/radio0");
    open(kDevice);
    tuneTo(kStationKHz);
    EXPECT_EQ(fakeradio::lastDevice().kHz, kStationKHz);
}

// What a device lacks is refused with FMS_FAILED and never answered.
TEST_F(V4l2StackTest, WhatTheDeviceLacksIsRefused) {
    // Leaves out the RDS capability, the tuner's capabilities and the controls. Mute, volume and
    // de-emphasis need controls, FM_SetRDS the RDS capability and FM_Seek the tuner's hardware
    // seek.
    open("caps radio tuner\ntuner_caps\ncontrols\n");
    const auto &s = fm();
    // The entries are called while the array is built, in the order written; the loop only
    // compares the results.
    struct Case {
        const char *entry;
        uint32_t result;
    } cases[] = {
        {"FM_MuteRadio", s.FM_MuteRadio(handle_, 0)},
        {"FM_SetVolume", s.FM_SetVolume(handle_, 100, 0)},
        {"FM_SetDeemphasisMode", s.FM_SetDeemphasisMode(handle_, 1)},
        {"FM_GetDemphMode", s.FM_GetDemphMode(handle_)},
        {"FM_SetRDS", s.FM_SetRDS(handle_, 1)},
        {"FM_Seek", s.FM_Seek(handle_, 0, 1)},
    };
    for (const Case &c : cases) EXPECT_EQ(c.result, FMS_FAILED) << c.entry;
    // Statuses come in on another thread, so the count means something only once the barrier's own
    // has arrived.
    barrier();
    EXPECT_EQ(statusCount(), 2u);  // the power-on and the barrier
}

// The signal in the stack's scale: percent of the device's 0 to 65535.
TEST_F(V4l2StackTest, SignalIsPercentOfTheDeviceScale) {
    // No station stands on 96.0, so the noise of 1000 is read there: 1000 * 100 / 65535 = 1.53,
    // which gives 2. 32768 gives 50.0008 and stays 50, so the result is rounded to the nearest
    // percent, not cut off or rounded up.
    open(
        "noise 1000\nstation 88000 0 mono -\nstation 90000 65535 mono -\n"
        "station 92000 39321 mono -\nstation 94000 32768 mono -\n");
    struct Case {
        uint32_t kHz;
        uint32_t percent;
    } cases[] = {{88000, 0}, {90000, 100}, {92000, 60}, {94000, 50}, {96000, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kHz);
        tuneTo(c.kHz);
        const size_t at = statusCount();
        // ASSERT, because without FMS_PENDING no answer would follow and the wait below would be
        // for nothing.
        ASSERT_EQ(fm().FM_RssiGet(handle_), FMS_PENDING);
        EXPECT_EQ(answer(FMS_CMD_GET_RSSI, at).value, c.percent);
    }
}

}  // namespace
