// selvor against the simulated stack, with its own timing and its faults: what a client sees
// on a stack that answers late, refuses or fails.
#include <fm_platform.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <selvor.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <debug_lines.hpp>
#include <environment.hpp>
#include <lib_file.hpp>
#include <mutex>
#include <platform.hpp>
#include <string>
#include <test_hooks.hpp>
#include <utf16_format.hpp>
#include <vector>

namespace {

// Marks a result variable as not written, so a failed get can be shown to leave it alone and a
// successful one to have stored something.
constexpr uint32_t kUntouched = 0xDEADBEEF;

using fm_test_support::DebugLines;

// Runs each test in its own session on the simulated stack. The environment variable, module path
// and debug function outlive a test, so they are set at the start and undone at the end.
class SimulatorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::hooks::clearModulePaths();
        platform::hooks::setModulePath(u"FMS_API.dll", std::string(FM_LIB_FILE("FMS_API")));
        fmtest::unsetEnv("FM_SIM_FAULTS");
        FMSetDebugFunction(&DebugLines::capture);
        DebugLines::clear();
    }
    void TearDown() override {
        // Null if the test has closed the session itself or the open failed; closing again would
        // then be wrong. The debug function is removed only after the close.
        if (handle_ != nullptr) {
            EXPECT_EQ(FMClose(handle_), FM_ERROR_SUCCESS);
        }
        handle_ = nullptr;
        FMSetDebugFunction(nullptr);
        fmtest::unsetEnv("FM_SIM_FAULTS");
        platform::hooks::clearModulePaths();
    }

    // Opens with the simulator's faults (read by FM_Init), powered on in band 0.
    void openPowered(const char *faults = "") {
        // Must come before FMOpen: a fault list set later would not reach this session. A failed
        // assertion below leaves only this helper, and the test body goes on.
        fmtest::setEnv("FM_SIM_FAULTS", faults);
        handle_ = FMOpen(0);
        ASSERT_NE(handle_, nullptr) << "last error " << PlatformGetLastError();
        ASSERT_EQ(FMPowerOn(handle_, 1, 0), FM_ERROR_SUCCESS);
    }

    // Clears the handle whatever the result, so that tear-down does not close the session a second
    // time.
    uint32_t close() {
        const uint32_t result = FMClose(handle_);
        handle_ = nullptr;
        return result;
    }

    FmHandle handle_ = nullptr;
};

TEST_F(SimulatorTest, EveryReopenedSessionSeesTheReceiverOff) {
    // The simulator reports "power off" 2 to 8 ms after FM_Disable, which the close does not
    // wait for: the report often arrives once the session has gone.
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        handle_ = FMOpen(0);
        ASSERT_NE(handle_, nullptr);
        uint32_t value = kUntouched;
        // The receiver state must start as off in each session and not carry over from the
        // previous round, which closed while powered on. The power-on below must also succeed if
        // the old session's late report arrives in between.
        EXPECT_EQ(FMSeek(handle_, FM_SEEK_UP), FM_ERROR_NOT_READY);
        EXPECT_EQ(FMSetProp(handle_, FM_PROP_MONO_STEREO, 1), FM_ERROR_NOT_READY);
        EXPECT_EQ(FMGetProp(handle_, FM_PROP_MONO_STEREO, &value), FM_ERROR_NOT_READY);
        ASSERT_EQ(FMPowerOn(handle_, 1, 0), FM_ERROR_SUCCESS);
        ASSERT_EQ(close(), FM_ERROR_SUCCESS);
    }
}

TEST_F(SimulatorTest, AFailedTuneIsNotPublished) {
    // fail:FM_Tune: the stack accepts the tune, then reports it with status 1 "failed".
    openPowered("fail:FM_Tune");
    void *event = PlatformCreateEvent();
    ASSERT_EQ(FMRegisterEvent(handle_, event), FM_ERROR_SUCCESS);
    // Succeeds although the tune will fail, because the return value only says that the stack
    // accepted the request.
    ASSERT_EQ(FMSetProp(handle_, FM_PROP_FREQUENCY, 99500), FM_ERROR_SUCCESS);
    // Waits until the failure has been handled. Without this the queue could be read before the
    // report arrived, and the absence of a frequency record would prove nothing.
    ASSERT_TRUE(DebugLines::waitFor("Status: cmd: tune, status: failed"));
    FmNotification *record = nullptr;
    // Reads until the queue is empty, which is shown by success with a null record. Other kinds of
    // notification may be there; only the frequency kind is ruled out.
    do {
        ASSERT_EQ(FMGetNotification(handle_, &record), FM_ERROR_SUCCESS);
        if (record != nullptr) {
            EXPECT_NE(record->kind, FmNotifyFrequency);
        }
    } while (record != nullptr);
    // Closed before the event is, so the session never holds a registered event that no longer
    // exists.
    ASSERT_EQ(close(), FM_ERROR_SUCCESS);
    PlatformCloseEvent(event);
}

TEST_F(SimulatorTest, ARefusedSeekFailsWithGenFailure) {
    openPowered("refuse:FM_Seek");
    for (uint32_t type : {FM_SEEK_UP, FM_SEEK_DOWN, FM_SEEK_STOP}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(FMSeek(handle_, type), FM_ERROR_GEN_FAILURE);
    }
}

TEST_F(SimulatorTest, ARefusedSettingChangesNothingThatIsRead) {
    openPowered("refuse:FM_SetAF,refuse:FM_Tune,refuse:FM_SetMoSt,refuse:FM_SetStereoBlend");
    const struct {
        uint32_t property;
        // Added to whatever is read first, so the refused value always differs from the current
        // one without the test knowing the simulator's defaults.
        uint32_t step;  // the refused value is this far from the current one
    } cases[] = {
        {FM_PROP_AF, 1},
        {FM_PROP_FREQUENCY, 100},
        {FM_PROP_MONO_STEREO, 1},
        {FM_PROP_STEREO_BLEND, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.property);
        uint32_t before = kUntouched;
        // Only the setters are refused, so reading still works and gives the value to compare
        // with.
        ASSERT_EQ(FMGetProp(handle_, c.property, &before), FM_ERROR_SUCCESS);
        EXPECT_EQ(FMSetProp(handle_, c.property, before + c.step), FM_ERROR_INVALID_PARAMETER);
        uint32_t after = kUntouched;
        EXPECT_EQ(FMGetProp(handle_, c.property, &after), FM_ERROR_SUCCESS);
        EXPECT_EQ(after, before);
    }
}

// Shared by the two query tests below. The signal strength is left out, because its value is taken
// even from a report with a failed status, so the failing test would not hold for it.
const struct {
    uint32_t property;
    const char *entry;
} kQueries[] = {
    {FM_PROP_DEEMPHASIS, "FM_GetDemphMode"},   {FM_PROP_SEARCH_LEVEL, "FM_GetRSSISearchLevel"},
    {FM_PROP_MONO_STEREO, "FM_GetMoSt"},       {FM_PROP_MUTE, "FM_GetMuteMode"},
    {FM_PROP_STEREO_BLEND, "FM_GetMostBlend"},
};

TEST_F(SimulatorTest, QueriesAnswerWithTheReportedValue) {
    openPowered();
    // Gives one query a known answer, 25. For the others it is enough that some value was written.
    ASSERT_EQ(FMSetProp(handle_, FM_PROP_SEARCH_LEVEL, 25), FM_ERROR_SUCCESS);
    for (const auto &q : kQueries) {
        SCOPED_TRACE(q.entry);
        uint32_t value = kUntouched;
        EXPECT_EQ(FMGetProp(handle_, q.property, &value), FM_ERROR_SUCCESS);
        EXPECT_NE(value, kUntouched);
        if (q.property == FM_PROP_SEARCH_LEVEL) {
            EXPECT_EQ(value, 25u);
        }
    }
}

TEST_F(SimulatorTest, AFailedQueryFailsWithGenFailure) {
    // fail:<entry>: the stack accepts the query, then answers it with status 1 "failed".
    std::string faults;
    // Builds one comma-separated list, "fail:FM_GetDemphMode,fail:FM_GetRSSISearchLevel" and so
    // on, with no comma in front of the first entry.
    for (const auto &q : kQueries)
        faults += std::string(faults.empty() ? "" : ",") + "fail:" + q.entry;
    openPowered(faults.c_str());
    for (const auto &q : kQueries) {
        SCOPED_TRACE(q.entry);
        uint32_t value = kUntouched;
        EXPECT_EQ(FMGetProp(handle_, q.property, &value), FM_ERROR_GEN_FAILURE);
        EXPECT_EQ(value, kUntouched);
    }
}

}  // namespace
