// Opening and closing tavrin's session: the pump is stopped and joined before the session
// closes, a callback may end it all from inside, and nothing leaks over many cycles.
#include <gmock/gmock.h>

#include <algorithm>
#include <atomic>
#include <lib_file.hpp>
#include <thread>

#include "rds_stream.hpp"

namespace end_to_end {
namespace {

constexpr uint16_t kPi = 0xC202;

int stackCalls(const std::string &entry) {
    auto calls = fm_test_stack::calls();
    return static_cast<int>(
        std::count_if(calls.begin(), calls.end(), [&](const auto &c) { return c.entry == entry; }));
}

void noteCode(int32_t) {}

TEST_F(ChainTest, ExitWithoutInitReturnsMinusOneAndForgetsTheCallback) {
    RdsRegisterCallback(&noteCode);
    EXPECT_EQ(RdsExit(), -1);
    EXPECT_EQ(RdsTestCallback(7), -1);
}

TEST_F(ChainTest, FailedOpenLeavesTheLibraryClosed) {
    platform::hooks::setModulePath(u"FMS_API.dll", "");
    EXPECT_EQ(RdsInit(), nullptr);
    EXPECT_EQ(RdsExit(), -1);
    // Once the stack is there, the library opens normally.
    platform::hooks::setModulePath(u"FMS_API.dll", std::string(FM_LIB_FILE("fm_test_stack")));
    EXPECT_NE(open(), nullptr);
}

TEST_F(ChainTest, SecondInitKeepsTheOpenSessionAndItsPump) {
    FmHandle first = open();
    EXPECT_EQ(RdsInit(), first);
    EXPECT_EQ(stackCalls("FM_Create"), 1);
    // The one pump still decodes.
    deliver({encode(psCycles(kPi, "ONE PUMP", 2))});
    ASSERT_TRUE(waitFor([] { return psName() == u"ONE PUMP"; }));
    EXPECT_EQ(RdsExit(), 0);
    EXPECT_EQ(RdsExit(), -1);
}

TEST_F(ChainTest, ExitCalledFromInsideTheCallback) {
    open();
    std::atomic<int32_t> exitResult{99};
    Callbacks::setHook([&](int32_t code) {
        if (code == RdsCbPsName) exitResult = RdsExit();
    });
    std::vector<Group> groups = psCycles(kPi, "ABCDEFGH", 2);
    // Code 2 comes in the second cycle, with RdsExit inside it; the rest of the batch is
    // decoded all the same.
    groups.push_back(psGroup(kPi, 0, "EF"));
    groups.push_back(psGroup(kPi, 1, "GH"));
    deliver({encode(groups)});
    ASSERT_TRUE(waitFor([&] { return exitResult.load() != 99; }));
    EXPECT_EQ(exitResult.load(), 0);
    // The pump closes the session once the callback has returned, after the batch in hand.
    ASSERT_TRUE(waitFor([] { return stackCalls("FM_Deinit") == 1; }));
    EXPECT_EQ(psName(), u"ABCDEFGH");
    EXPECT_EQ(RdsExit(), -1);
    EXPECT_EQ(RdsTestCallback(1), -1);  // the callback was forgotten
    // A new open waits for the old pump and starts afresh.
    EXPECT_NE(open(), nullptr);
    EXPECT_EQ(RdsExit(), 0);
}

// From inside the callback the open library hands back its handle; once RdsExit was called
// there, the library is closing: RdsInit fails with FM_ERROR_ALREADY_ATTACHED and a second
// RdsExit returns -1.
TEST_F(ChainTest, InitAndExitFromInsideTheCallback) {
    FmHandle opened = open();
    struct Seen {
        void *initWhileOpen = nullptr;
        int32_t exit = 99;
        void *initWhileClosing = reinterpret_cast<void *>(1);
        uint32_t lastError = FM_ERROR_SUCCESS;
        int32_t secondExit = 99;
    } seen;
    std::atomic<bool> done{false};
    Callbacks::setHook([&](int32_t code) {
        if (code != RdsCbPsName || done.load()) return;
        seen.initWhileOpen = RdsInit();
        seen.exit = RdsExit();
        PlatformSetLastError(FM_ERROR_SUCCESS);
        seen.initWhileClosing = RdsInit();
        seen.lastError = PlatformGetLastError();
        seen.secondExit = RdsExit();
        done.store(true);
    });
    deliver({encode(psCycles(kPi, "ABCDEFGH", 3))});
    ASSERT_TRUE(waitFor([&] { return done.load(); }));
    EXPECT_EQ(seen.initWhileOpen, opened);
    EXPECT_EQ(seen.exit, 0);
    EXPECT_EQ(seen.initWhileClosing, nullptr);
    EXPECT_EQ(seen.lastError, FM_ERROR_ALREADY_ATTACHED);
    EXPECT_EQ(seen.secondExit, -1);
    // The pump closed the session on its own; a new open starts afresh.
    ASSERT_TRUE(waitFor([] { return stackCalls("FM_Deinit") == 1; }));
    EXPECT_NE(open(), nullptr);
    EXPECT_EQ(RdsExit(), 0);
}

TEST_F(ChainTest, ExitWaitsForARunningCallbackBeforeClosing) {
    open();
    std::atomic<bool> inside{false}, release{false}, callbackDone{false}, closedWhileInside{false};
    Callbacks::setHook([&](int32_t code) {
        if (code != RdsCbPsName || inside.exchange(true)) return;
        while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (stackCalls("FM_Destroy") != 0) closedWhileInside = true;
        callbackDone = true;
    });
    std::vector<Group> groups = psCycles(kPi, "ABCDEFGH", 2);
    groups.push_back(psGroup(kPi, 0, "AB"));
    deliver({encode(groups)});
    ASSERT_TRUE(waitFor([&] { return inside.load(); }));

    std::atomic<bool> exited{false};
    std::thread closer([&] {
        EXPECT_EQ(RdsExit(), 0);
        exited = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(exited.load());
    release = true;
    closer.join();
    EXPECT_TRUE(callbackDone.load());
    EXPECT_FALSE(closedWhileInside.load());
    EXPECT_EQ(stackCalls("FM_Destroy"), 1);
}

TEST_F(ChainTest, ThousandOpenCloseCycles) {
    for (int cycle = 0; cycle < 1000; ++cycle) {
        ASSERT_NE(RdsInit(), nullptr) << "cycle " << cycle;
        ASSERT_EQ(RdsExit(), 0) << "cycle " << cycle;
    }
    EXPECT_EQ(stackCalls("FM_Create"), 1000);
    EXPECT_EQ(stackCalls("FM_Deinit"), 1000);
}

TEST_F(ChainTest, StressDeliveryReadersAndCycling) {
    std::vector<fm_test_stack::EventRecord> flood;
    std::vector<Group> groups;
    for (unsigned s = 0; s < 4; ++s) groups.push_back(psGroup(kPi, s, "STRESSED" + 2 * s));
    groups.push_back(radiotextGroup(kPi, 0, false, "TEXT"));
    groups.push_back(clockGroup(kPi, 60000, 23, 59, 3));
    for (const auto &c : chunk(encode(groups), {7, 19, 5, 31}))
        flood.push_back(fm_test_stack::rdsData(c));
    flood.push_back(fm_test_stack::frequencyEvent(100100));
    flood.push_back(fm_test_stack::commandStatus(FMS_CMD_SEEK, FMS_SEEK_SUCCESSED, 100200));

    ASSERT_NE(open(), nullptr);
    fm_test_stack::startFlood(flood);
    std::atomic<bool> stop{false};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                char16_t ps[RDS_PS_UNITS], text[RDS_TEXT_UNITS];
                int32_t v[9];
                RdsGetPSname(ps);
                RdsGetTxt(text);
                RdsGetPI(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
                RdsGetDI(&v[0], &v[1], &v[2], &v[3]);
                RdsGetGroupInfo(&v[0], &v[1], &v[2]);
                RdsGetDate(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]);
                RdsGetFrequency();
                RdsDebug();
                RdsRegisterCallback(&Callbacks::record);
            }
        });
    }
    std::thread cycler([&] {
        for (int cycle = 0; cycle < 20; ++cycle) {
            RdsExit();
            RdsInit();
        }
    });
    cycler.join();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    stop = true;
    for (auto &t : readers) t.join();
    fm_test_stack::stopFlood();
    EXPECT_GT(fm_test_stack::floodDelivered(), 0u);
    // Still decoding after all that.
    EXPECT_EQ(RdsExit(), 0);
}

}  // namespace
}  // namespace end_to_end

namespace end_to_end {
namespace {

// A client that exits without RdsExit: on Linux the pump is stopped and joined at unload, and
// selvor closes the session it left open. On Windows the process has ended the pump and the
// stack's thread before it unloads the libraries: neither library waits for them. Either way
// the process ends normally, with nothing on stderr.
TEST_F(ChainTest, ExitingWithoutRdsExitEndsCleanly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            open();
            std::vector<Group> groups = psCycles(kPi, "BYE BYE!", 2);
            groups.push_back(psGroup(kPi, 0, "BY"));
            deliver({encode(groups)});
            waitFor([] { return !Callbacks::taken().empty(); });
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), ::testing::IsEmpty());
}

}  // namespace
}  // namespace end_to_end
