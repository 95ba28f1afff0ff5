// RdsInit's failures: whatever fails, nothing stays open and the last-error value says why.
#include <fm_platform.h>
#include <gtest/gtest.h>
#include <selvor.h>
#include <tavrin.h>

#include <algorithm>
#include <lib_file.hpp>
#include <string>
#include <test_hooks.hpp>
#include <test_stack.hpp>

#include "pump_faults.hpp"

namespace rdstest {
namespace {

const std::string kTestStack = std::string(FM_LIB_FILE("fm_test_stack"));

int stackCalls(const std::string &entry) {
    const std::vector<fm_test_stack::Call> calls = fm_test_stack::calls();
    return static_cast<int>(
        std::count_if(calls.begin(), calls.end(), [&](const auto &c) { return c.entry == entry; }));
}

class RdsInitTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fm_test_stack::reset();
        platform::hooks::clearModulePaths();
        platform::hooks::setModulePath(u"FMS_API.dll", kTestStack);
    }
    void TearDown() override {
        tavrin::faults::refuseWakeEvent(false);
        tavrin::faults::refusePumpThread(false);
        RdsExit();
        platform::hooks::clearModulePaths();
        fm_test_stack::reset();
    }
};

struct InitFailure {
    const char *name;
    void (*arrange)();
    uint32_t lastError;
    int stackInits;     // times the stack was initialised, and de-initialised again
    int stackSessions;  // stack sessions created, and destroyed again
};

const InitFailure kInitFailures[] = {
    {"the stack cannot be loaded", [] { platform::hooks::setModulePath(u"FMS_API.dll", ""); },
     FM_ERROR_OPEN_FAILED, 0, 0},
    {"the stack refuses a session", [] { fm_test_stack::setCreate(1, 0); }, FM_ERROR_NOT_READY, 1,
     0},
    {"the wake event cannot be made", [] { tavrin::faults::refuseWakeEvent(true); },
     RDS_ERROR_NO_WAKE_EVENT, 1, 1},
    {"the pump thread cannot be started", [] { tavrin::faults::refusePumpThread(true); },
     RDS_ERROR_NO_PUMP_THREAD, 1, 1},
};

TEST_F(RdsInitTest, FailureClosesWhatWasOpenedAndSetsTheLastError) {
    for (const InitFailure &f : kInitFailures) {
        SCOPED_TRACE(f.name);
        fm_test_stack::reset();
        f.arrange();
        PlatformSetLastError(FM_ERROR_SUCCESS);
        EXPECT_EQ(RdsInit(), nullptr);
        EXPECT_EQ(PlatformGetLastError(), f.lastError);
        EXPECT_EQ(stackCalls("FM_Init"), f.stackInits);
        EXPECT_EQ(stackCalls("FM_Deinit"), f.stackInits);
        EXPECT_EQ(stackCalls("FM_Destroy"), f.stackSessions);
        EXPECT_EQ(RdsExit(), -1);  // the library stayed closed

        // Once the cause is gone the one session of selvor is free to open again.
        tavrin::faults::refuseWakeEvent(false);
        tavrin::faults::refusePumpThread(false);
        fm_test_stack::reset();
        platform::hooks::setModulePath(u"FMS_API.dll", kTestStack);
        EXPECT_NE(RdsInit(), nullptr);
        EXPECT_EQ(RdsExit(), 0);
    }
}

// A session the client opened itself keeps RdsInit out with FMOpen's reason; an RdsInit that
// succeeds sets no last-error value, so the value of the failure before stays.
TEST_F(RdsInitTest, AClientsOwnSessionKeepsItOutAndSuccessSetsNoLastError) {
    FmHandle own = FMOpen(0);
    ASSERT_NE(own, nullptr);
    PlatformSetLastError(FM_ERROR_SUCCESS);
    EXPECT_EQ(RdsInit(), nullptr);
    EXPECT_EQ(PlatformGetLastError(), FM_ERROR_ALREADY_ATTACHED);
    EXPECT_EQ(RdsExit(), -1);
    EXPECT_EQ(stackCalls("FM_Init"), 1);  // the client's open only
    EXPECT_EQ(FMClose(own), FM_ERROR_SUCCESS);

    void *handle = RdsInit();
    EXPECT_NE(handle, nullptr);
    EXPECT_EQ(PlatformGetLastError(), FM_ERROR_ALREADY_ATTACHED);
    EXPECT_EQ(RdsInit(), handle);  // while open: the same session
    EXPECT_EQ(stackCalls("FM_Init"), 2);
    EXPECT_EQ(RdsExit(), 0);
}

}  // namespace
}  // namespace rdstest
