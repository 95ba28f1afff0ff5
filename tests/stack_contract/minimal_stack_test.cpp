// selvor's client calls on a stack written in C from fms_api.h alone (minimal_stack.c): the
// header's contract is enough to put a stack under selvor.
#include <fm_platform.h>
#include <fms_api.h>
#include <gtest/gtest.h>
#include <selvor.h>

#include <lib_file.hpp>
#include <string>
#include <test_hooks.hpp>

namespace {

constexpr uint32_t kBand0 = 0;
constexpr uint32_t kCombinedBand = 2;
constexpr uint32_t kStationKHz = 99500;  // the stack's strong station
constexpr uint32_t kStationSignal = 70;
constexpr uint32_t kStationPi = 0x5A34;
constexpr uint32_t kWeakStationKHz = 88300;  // signal 60: in both stack bands
constexpr uint32_t kStatusPoweredRds = 0x03;

class MinimalStackTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::hooks::clearModulePaths();
        platform::hooks::setModulePath(u"FMS_API.dll",
                                       std::string(FM_LIB_FILE("fms_minimal_stack")));
        handle_ = FMOpen(0);
        ASSERT_NE(handle_, nullptr) << "last error " << PlatformGetLastError();
        event_ = PlatformCreateEvent();
        ASSERT_EQ(FMRegisterEvent(handle_, event_), FM_ERROR_SUCCESS);
    }
    void TearDown() override {
        if (handle_ != nullptr) {
            EXPECT_EQ(FMClose(handle_), FM_ERROR_SUCCESS);
        }
        if (event_ != nullptr) PlatformCloseEvent(event_);
        platform::hooks::clearModulePaths();
    }

    uint32_t get(uint32_t property) {
        uint32_t value = 0xDEADBEEF;
        EXPECT_EQ(FMGetProp(handle_, property, &value), FM_ERROR_SUCCESS)
            << "property " << property;
        return value;
    }

    // The next queued notification; the record stays valid until the next fetch.
    const FmNotification *next() {
        FmNotification *record = nullptr;
        EXPECT_EQ(FMGetNotification(handle_, &record), FM_ERROR_SUCCESS);
        return record;
    }

    FmHandle handle_ = nullptr;
    void *event_ = nullptr;
};

TEST_F(MinimalStackTest, PowerTuneSettingsAndQueriesWork) {
    ASSERT_EQ(FMPowerOn(handle_, 1, kBand0), FM_ERROR_SUCCESS);
    ASSERT_EQ(FMSetProp(handle_, FM_PROP_FREQUENCY, kStationKHz), FM_ERROR_SUCCESS);
    EXPECT_EQ(get(FM_PROP_FREQUENCY), kStationKHz);
    EXPECT_EQ(get(FM_PROP_RSSI), kStationSignal);
    // Each setting comes back through the stack's own query answer.
    const struct {
        uint32_t property;
        uint32_t value;
    } settings[] = {
        {FM_PROP_MONO_STEREO, 1},  {FM_PROP_DEEMPHASIS, 1}, {FM_PROP_SEARCH_LEVEL, 40},
        {FM_PROP_STEREO_BLEND, 3}, {FM_PROP_AUDIO_PATH, 2},
    };
    for (const auto &s : settings) {
        SCOPED_TRACE(s.property);
        EXPECT_EQ(FMSetProp(handle_, s.property, s.value), FM_ERROR_SUCCESS);
        EXPECT_EQ(get(s.property), s.value);
    }
    EXPECT_EQ(get(FM_PROP_STATUS), kStatusPoweredRds);
    EXPECT_EQ(FMPowerOn(handle_, 0, kBand0), FM_ERROR_SUCCESS);
    EXPECT_EQ(FMSeek(handle_, FM_SEEK_UP), FM_ERROR_NOT_READY);
}

TEST_F(MinimalStackTest, ARefusedTuneChangesNothing) {
    ASSERT_EQ(FMPowerOn(handle_, 1, kBand0), FM_ERROR_SUCCESS);
    ASSERT_EQ(FMSetProp(handle_, FM_PROP_FREQUENCY, kStationKHz), FM_ERROR_SUCCESS);
    const FmNotification *tuned = next();
    ASSERT_NE(tuned, nullptr);
    EXPECT_EQ(tuned->kind, FmNotifyFrequency);
    EXPECT_EQ(FMSetProp(handle_, FM_PROP_FREQUENCY, 120000), FM_ERROR_INVALID_PARAMETER);
    EXPECT_EQ(get(FM_PROP_FREQUENCY), kStationKHz);
    // The tune's RDS batch, and nothing for the refused tune.
    const FmNotification *rds = next();
    ASSERT_NE(rds, nullptr);
    EXPECT_EQ(rds->kind, FmNotifyRdsGroups);
    EXPECT_EQ(next(), nullptr);
}

// In the combined band the seek reaches the top of stack band 1 and goes on in band 0 from
// inside the callback: the stack's entries nest within its own FM_Seek.
TEST_F(MinimalStackTest, ASeekGoesOnInTheOtherBandFromInsideTheCallback) {
    ASSERT_EQ(FMPowerOn(handle_, 1, kCombinedBand), FM_ERROR_SUCCESS);
    ASSERT_EQ(FMSetProp(handle_, FM_PROP_SEARCH_LEVEL, kStationSignal - 5), FM_ERROR_SUCCESS);
    ASSERT_EQ(FMSetProp(handle_, FM_PROP_FREQUENCY, 80000), FM_ERROR_SUCCESS);
    ASSERT_NE(next(), nullptr);  // the tune to 80000
    ASSERT_EQ(FMSeek(handle_, FM_SEEK_UP), FM_ERROR_SUCCESS);
    const FmNotification *found = next();
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->kind, FmNotifyFrequency);
    EXPECT_EQ(found->frequency, kStationKHz) << "passed " << kWeakStationKHz << " by";
    EXPECT_EQ(found->reason, FM_REASON_SEEK_ENDED);
    EXPECT_EQ(get(FM_PROP_FREQUENCY), kStationKHz);
}

TEST_F(MinimalStackTest, RdsBytesBecomeGroupsWithTheirErrorFlags) {
    ASSERT_EQ(FMPowerOn(handle_, 1, kBand0), FM_ERROR_SUCCESS);
    ASSERT_EQ(FMSetProp(handle_, FM_PROP_FREQUENCY, kStationKHz), FM_ERROR_SUCCESS);
    ASSERT_NE(next(), nullptr);  // the tune
    const FmNotification *rds = next();
    ASSERT_NE(rds, nullptr);
    ASSERT_EQ(rds->kind, FmNotifyRdsGroups);
    ASSERT_EQ(rds->groupCount, 3u);  // the stray bytes in front are passed over
    const uint16_t ps[3] = {'M' << 8 | 'I', 'N' << 8 | 'I', 'M' << 8 | 'A'};
    for (uint32_t g = 0; g < 3; ++g) {
        SCOPED_TRACE(g);
        EXPECT_EQ(rds->groups[g].blockA, kStationPi);
        EXPECT_EQ(rds->groups[g].blockB, g);
        EXPECT_EQ(rds->groups[g].blockC, 0xE0CD);
        EXPECT_EQ(rds->groups[g].blockD, ps[g]);
        EXPECT_EQ(rds->groups[g].errorFlags, g == 1 ? RDS_BLOCK_D_ERRORED : 0u);
    }
}

}  // namespace
