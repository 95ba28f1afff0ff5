// A session of the software-radio stack through its entries, on a recording and the fake
// chain: the settings set, the stack opened, and waits for the answers a test expects.
#pragma once

#include <fms_api.h>
#include <gtest/gtest.h>

#include <environment.hpp>
#include <future>
#include <string>
#include <thread>

#include "fake_chain.hpp"
#include "scratch_files.hpp"
#include "stack_client.hpp"

namespace fmsdr_test {

using fmsim_test::StackClient;
using fmsim_test::StatusRecord;

// The recording of the tests: 2.4 MHz around 98.0 MHz, so 96.9 to 99.1 MHz.
inline constexpr uint32_t kCentreKHz = 98000;
inline constexpr uint32_t kLowKHz = 96900;
inline constexpr uint32_t kHighKHz = 99100;

class SdrStackTest : public ::testing::Test {
  protected:
    void SetUp() override {
        client().reset();
        recording_ = "raw:" + dir_.write("band.cu8", std::vector<uint8_t>(4800, 128)) +
                     ",rate=2400000,centre=98000000";
        fmtest::setEnv("FM_SDR_SOURCE", recording_.c_str());
        fmtest::setEnv("FM_SDR_PACE", "fast");
        fmtest::setEnv("FM_SDR_AUDIO", "off");
    }
    void TearDown() override {
        close();
        fmtest::unsetEnv("FM_SDR_SOURCE");
        fmtest::unsetEnv("FM_SDR_PACE");
        fmtest::unsetEnv("FM_SDR_AUDIO");
        client().reset();
    }

    static StackClient &client() { return StackClient::instance(); }

    // Initialises and creates the stack on the air given; powers on when asked.
    void open(const FakeAir &air, bool powerOn = true) {
        setAir(air);
        ASSERT_EQ(FM_Init(), FMS_SUCCESSED);
        initialised_ = true;
        uint32_t word = 7;
        ASSERT_EQ(FM_Create(&word, &StackClient::callback, &handle_), FMS_SUCCESSED);
        ASSERT_NE(handle_, 0u);
        if (!powerOn) return;
        ASSERT_EQ(FM_Enable(handle_), FMS_PENDING);
        ASSERT_EQ(answer(FMS_CMD_POWER_ON).status, FMS_SUCCESSED);
    }
    void close() {
        if (handle_ != 0) FM_Destroy(handle_);
        handle_ = 0;
        if (initialised_) FM_Deinit();
        initialised_ = false;
    }
    // Closes on another thread; false when the close has not returned after a generous bound,
    // so that a close that hangs fails the test rather than hanging it (the thread is then
    // left to finish).
    bool closeWithin(std::chrono::seconds bound = std::chrono::seconds(10)) {
        auto done = std::async(std::launch::async, [this] { close(); });
        return done.wait_for(bound) == std::future_status::ready;
    }

    size_t statusCount() {
        return client().locked([] { return client().statuses.size(); });
    }
    // The first answer with this command from the status at index `after` on.
    StatusRecord answer(uint8_t command, size_t after = 0) {
        StatusRecord r{};
        EXPECT_TRUE(client().waitFor([&] { return client().findStatus(command, after, &r); }))
            << "no answer with command " << int(command);
        return r;
    }
    void tuneTo(uint32_t kHz) {
        const size_t at = statusCount();
        ASSERT_EQ(FM_Tune(handle_, kHz), FMS_PENDING);
        const StatusRecord r = answer(FMS_CMD_TUNE, at);
        ASSERT_EQ(r.status, FMS_SUCCESSED);
        ASSERT_EQ(r.value, kHz);
    }
    StatusRecord seek(bool upward) {
        const size_t at = statusCount();
        EXPECT_EQ(FM_Seek(handle_, 0, upward ? 1 : 0), FMS_PENDING);
        return answer(FMS_CMD_SEEK, at);
    }
    uint32_t rssi() {
        const size_t at = statusCount();
        EXPECT_EQ(FM_RssiGet(handle_), FMS_PENDING);
        return answer(FMS_CMD_GET_RSSI, at).value;
    }
    // Waits until the chain has processed this many more samples.
    static bool chainHears(uint64_t more) {
        const uint64_t until = chainLog().samples + more;
        for (int i = 0; i < 5000; ++i) {
            if (chainLog().samples >= until) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    ScratchDir dir_;
    std::string recording_;
    FmStackHandle handle_ = 0;
    bool initialised_ = false;
};

// A carrier at kHz of the recording's band.
inline FakeCarrier carrierAt(uint32_t kHz, uint32_t strength, bool pilot,
                             std::vector<fmsdr::RdsGroup> groups = {}) {
    return {static_cast<int32_t>((static_cast<int64_t>(kHz) - kCentreKHz) * 1000), strength, pilot,
            std::move(groups)};
}

}  // namespace fmsdr_test
