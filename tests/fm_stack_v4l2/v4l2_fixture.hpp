// A session of the V4L2 stack on the fake device: the device's settings written to a file of
// the test's own, the stack opened on it, and waits for the answers a test expects.
#pragma once

#include <fms_api.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <environment.hpp>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "fake_radio.hpp"
#include "stack_client.hpp"
#include "stack_entries.hpp"

namespace fmv4l2_test {

using fmsim_test::StackClient;
using fmsim_test::StatusRecord;

inline constexpr const char *kFakePath = "/dev/radio-fake";
inline constexpr uint32_t kNoHandle = 0;
// The stack's bound on a device that does not answer (README: settings).
inline constexpr const char *kTimeoutSetting = "FM_V4L2_TIMEOUT_MS";

// A capture beside the project, or "" when the captures are absent.
inline std::string capture(const std::string &name) {
    const std::filesystem::path p = std::filesystem::path(FM_CAPTURE_DIR) / name;
    return std::filesystem::exists(p) ? p.string() : std::string();
}

class V4l2StackTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(stack().complete) << "cannot load " << FM_V4L2_STACK;
        configFile_ = std::filesystem::temp_directory_path() /
                      ("fake_radio_" + std::to_string(getpid()) + ".conf");
        fmtest::setEnv(fakeradio::kDeviceVariable, kFakePath);
        fmtest::setEnv(fakeradio::kConfigVariable, configFile_.c_str());
        fmtest::setEnv("FM_V4L2_DEVICE", kFakePath);
        client().reset();
    }
    void TearDown() override {
        fakeradio::liftFaults();  // a device left hanging would hang the close
        close();
        fmtest::unsetEnv(kTimeoutSetting);
        fmtest::unsetEnv("FM_V4L2_DEVICE");
        fmtest::unsetEnv(fakeradio::kDeviceVariable);
        fmtest::unsetEnv(fakeradio::kConfigVariable);
        std::filesystem::remove(configFile_);
        client().reset();
    }

    static StackClient &client() { return StackClient::instance(); }
    static const StackEntries &fm() { return stack(); }

    void writeConfig(const std::string &text) {
        std::ofstream out(configFile_);
        out << text;
    }

    // Initialises and creates the stack on a device with these settings; powers on when asked.
    void open(const std::string &config, bool powerOn = true) {
        client().reset();
        writeConfig(config);
        ASSERT_EQ(fm().FM_Init(), FMS_SUCCESSED);
        initialised_ = true;
        uint32_t word = 7;
        ASSERT_EQ(fm().FM_Create(&word, &StackClient::callback, &handle_), FMS_SUCCESSED);
        ASSERT_NE(handle_, kNoHandle);
        if (!powerOn) return;
        ASSERT_EQ(fm().FM_Enable(handle_), FMS_PENDING);
        ASSERT_EQ(answer(FMS_CMD_POWER_ON).status, FMS_SUCCESSED);
    }
    void close() {
        if (handle_ != kNoHandle) fm().FM_Destroy(handle_);
        handle_ = kNoHandle;
        if (initialised_) fm().FM_Deinit();
        initialised_ = false;
    }

    // Closes on another thread; false when the close has not returned after a generous bound.
    // The device's faults are then lifted and the close waited for, so that a close that
    // hangs fails the test rather than hanging it.
    bool closeWithin(std::chrono::seconds bound = std::chrono::seconds(10)) {
        std::promise<void> done;
        std::future<void> returned = done.get_future();
        std::thread closer([&] {
            close();
            done.set_value();
        });
        const bool inTime = returned.wait_for(bound) == std::future_status::ready;
        if (!inTime) fakeradio::liftFaults();
        closer.join();
        return inTime;
    }
    // The words of FM_GetCurrentStatus: frequency, flags, audio path.
    uint32_t statusFlags() {
        uint32_t words[3] = {0, 0, 0};
        EXPECT_EQ(fm().FM_GetCurrentStatus(handle_, words), FMS_SUCCESSED);
        return words[1];
    }

    // Waits (at most a generous bound) until the fake device shows what pred asks for: the
    // device sends no event to wake a wait, so this looks every few milliseconds.
    static bool waitForDevice(const std::function<bool(const fakeradio::Snapshot &)> &pred) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!pred(fakeradio::lastDevice())) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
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
    // Answers come in request order: once a query made now is answered, every answer to an
    // earlier request has come.
    // With the receiver off, a volume setting of 0 serves.
    void barrier(bool powered = true) {
        const size_t at = statusCount();
        if (powered) {
            ASSERT_EQ(fm().FM_GetBandMode(handle_), FMS_PENDING);
            answer(FMS_CMD_GET_BAND_MODE, at);
        } else {
            ASSERT_EQ(fm().FM_SetVolume(handle_, 0, 0), FMS_PENDING);
            answer(FMS_CMD_SET_VOLUME, at);
        }
    }
    bool answered(uint8_t command, size_t after) {
        return client().locked([&] { return client().findStatus(command, after, nullptr); });
    }
    size_t answerCount(uint8_t command, size_t after) {
        return client().locked([&] {
            size_t n = 0;
            for (size_t i = after; i < client().statuses.size(); ++i)
                n += client().statuses[i].command == command ? 1 : 0;
            return n;
        });
    }
    void tuneTo(uint32_t kHz) {
        const size_t at = statusCount();
        ASSERT_EQ(fm().FM_Tune(handle_, kHz), FMS_PENDING);
        const StatusRecord r = answer(FMS_CMD_TUNE, at);
        ASSERT_EQ(r.status, FMS_SUCCESSED);
        ASSERT_EQ(r.value, kHz);
    }

    FmStackHandle handle_ = kNoHandle;
    bool initialised_ = false;
    std::filesystem::path configFile_;
};

}  // namespace fmv4l2_test
