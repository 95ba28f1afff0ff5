// Closing (and reopening) the session while the stack delivers RDS data and statuses on its
// own thread as fast as it can. Run under ASan and TSan: a handler touching a destroyed
// session shows there.
#include <fms_api.h>

#include <atomic>
#include <thread>
#include <vector>

#include "session_fixture.hpp"

namespace fm_session_test {
namespace {

using fm_test_stack::commandStatus;

std::atomic<uint64_t> debugLines{0};
void countLine(const char16_t *) {
    debugLines.fetch_add(1);
}

// Three clean groups of one station, in the stack's three-bytes-per-block format.
std::vector<uint8_t> rdsGroups() {
    const uint8_t status[] = {FMS_RDS_BLOCK_A, FMS_RDS_BLOCK_B, FMS_RDS_BLOCK_C, FMS_RDS_BLOCK_D};
    std::vector<uint8_t> bytes;
    for (int group = 0; group < 3; ++group) {
        const uint16_t blocks[] = {0x1234, static_cast<uint16_t>(0x0400 + group), 0xABCD, 0x4142};
        for (int b = 0; b < 4; ++b) {
            bytes.push_back(static_cast<uint8_t>(blocks[b] >> 8));
            bytes.push_back(static_cast<uint8_t>(blocks[b]));
            bytes.push_back(status[b]);
        }
    }
    return bytes;
}

std::vector<fm_test_stack::EventRecord> floodEvents() {
    return {
        fm_test_stack::rdsData(rdsGroups()),
        commandStatus(FMS_CMD_TUNE, FMS_SUCCESSED, 95000),
        fm_test_stack::rdsData(rdsGroups()),
        commandStatus(FMS_CMD_GET_RSSI, FMS_SUCCESSED, 30),
        commandStatus(FMS_CMD_POWER_ON, FMS_SUCCESSED, 0),
        fm_test_stack::frequencyEvent(96000),
        fm_test_stack::frequencyReport(97000),
        fm_test_stack::byteEvent(1),
        fm_test_stack::bareEvent(0),
        commandStatus(FMS_CMD_SEEK, FMS_SEEK_SUCCESSED, 98000),
        commandStatus(FMS_CMD_GET_MOST, FMS_SUCCESSED, 1),
    };
}

// Waits until the flood has delivered `count` more records.
void letFloodRun(uint64_t count) {
    const uint64_t start = fm_test_stack::floodDelivered();
    while (fm_test_stack::floodDelivered() - start < count) platform::sleepMs(1);
}

using CloseUnderLoadTest = SessionTest;

TEST_F(CloseUnderLoadTest, CloseAndReopenWhileTheStackFloodsTheSession) {
    FMSetDebugFunction(&countLine);
    void *event = PlatformCreateEvent();
    ASSERT_NE(event, nullptr);
    fm_test_stack::startFlood(floodEvents());
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        FmHandle h = FMOpen(0);
        ASSERT_NE(h, nullptr);
        ASSERT_EQ(FMRegisterEvent(h, event), FM_ERROR_SUCCESS);
        letFloodRun(200);
        FmNotification *record = nullptr;
        EXPECT_EQ(FMGetNotification(h, &record), FM_ERROR_SUCCESS);
        EXPECT_EQ(FMPowerOn(h, 1, 2), FM_ERROR_SUCCESS);
        uint32_t value = 0;
        EXPECT_EQ(FMGetProp(h, FM_PROP_MONO_STEREO, &value), FM_ERROR_SUCCESS);
        EXPECT_EQ(FMGetNotification(h, &record), FM_ERROR_SUCCESS);
        letFloodRun(200);
        EXPECT_EQ(FMClose(h), FM_ERROR_SUCCESS);

        // Closed: the flood goes on, and nothing reaches the library any more.
        const uint64_t linesAtClose = debugLines.load();
        letFloodRun(500);
        EXPECT_EQ(debugLines.load(), linesAtClose);
    }
    fm_test_stack::stopFlood();
    FMSetDebugFunction(nullptr);
    PlatformCloseEvent(event);
}

TEST_F(CloseUnderLoadTest, FetchesOnOtherThreadsWhileTheSessionCloses) {
    // Clients fetch as fast as they can on three threads while the session closes: each call
    // either completes on the open session or is refused with FM_ERROR_INVALID_PARAMETER, never
    // both halves.
    constexpr int kFetchers = 3;
    void *event = PlatformCreateEvent();
    ASSERT_NE(event, nullptr);
    fm_test_stack::startFlood(
        {fm_test_stack::rdsData(rdsGroups()), commandStatus(FMS_CMD_TUNE, FMS_SUCCESSED, 95000)});
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        FmHandle h = FMOpen(0);
        ASSERT_NE(h, nullptr);
        ASSERT_EQ(FMRegisterEvent(h, event), FM_ERROR_SUCCESS);
        std::atomic<int> running{0};
        std::atomic<uint64_t> fetched{0}, refused{0}, other{0};
        std::vector<std::thread> fetchers;
        for (int i = 0; i < kFetchers; ++i) {
            fetchers.emplace_back([&] {
                running.fetch_add(1);
                for (;;) {
                    // The record is not read: FMClose on the other thread may free it.
                    FmNotification *record = nullptr;
                    const uint32_t result = FMGetNotification(h, &record);
                    if (result == FM_ERROR_INVALID_PARAMETER) {
                        refused.fetch_add(1);
                        return;
                    }
                    (result == FM_ERROR_SUCCESS ? fetched : other).fetch_add(1);
                }
            });
        }
        while (running.load() != kFetchers) std::this_thread::yield();
        letFloodRun(100);
        EXPECT_EQ(FMClose(h), FM_ERROR_SUCCESS);
        for (std::thread &t : fetchers) t.join();
        EXPECT_GT(fetched.load(), 0u);
        EXPECT_EQ(refused.load(), static_cast<uint64_t>(kFetchers));
        EXPECT_EQ(other.load(), 0u);
    }
    fm_test_stack::stopFlood();
    PlatformCloseEvent(event);
}

TEST_F(CloseUnderLoadTest, RegistrationsOnOtherThreadsWhileTheSessionCloses) {
    // Clients register and unregister as fast as they can while the session closes: each call
    // either completes on the open session or is refused with FM_ERROR_INVALID_PARAMETER, and
    // none touches the session once it is gone.
    void *event = PlatformCreateEvent();
    ASSERT_NE(event, nullptr);
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        FmHandle h = FMOpen(0);
        ASSERT_NE(h, nullptr);
        std::atomic<int> running{0};
        std::atomic<uint64_t> registered{0}, refused{0}, other{0};
        const auto count = [&](uint32_t result) {
            if (result == FM_ERROR_INVALID_PARAMETER) {
                refused.fetch_add(1);
                return false;
            }
            (result == FM_ERROR_SUCCESS ? registered : other).fetch_add(1);
            return true;
        };
        std::vector<std::thread> clients;
        clients.emplace_back([&] {
            running.fetch_add(1);
            for (bool on = true; count(FMRegisterEvent(h, on ? event : nullptr)); on = !on) {
            }
        });
        clients.emplace_back([&] {
            running.fetch_add(1);
            for (uint32_t message = 1; count(FMRegisterNotification(h, nullptr, message));
                 ++message) {
            }
        });
        while (running.load() != 2 || registered.load() < 100) std::this_thread::yield();
        EXPECT_EQ(FMClose(h), FM_ERROR_SUCCESS);
        for (std::thread &t : clients) t.join();
        EXPECT_EQ(refused.load(), 2u);
        EXPECT_EQ(other.load(), 0u);
    }
    PlatformCloseEvent(event);
}

}  // namespace
}  // namespace fm_session_test
