// Shared set-up of the session tests: selvor bound to the scriptable stack, the emulated
// handset services back at their defaults, and the debug lines selvor writes collected.
#pragma once

#include <fm_platform.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <selvor.h>

#include <lib_file.hpp>
#include <mutex>
#include <platform.hpp>
#include <string>
#include <test_hooks.hpp>
#include <test_stack.hpp>
#include <utf16_format.hpp>
#include <vector>

namespace fm_session_test {

using fm_test_stack::Call;
constexpr uint32_t H = fm_test_stack::kDefaultHandle;

// Debug lines selvor sent, as UTF-8.
// Whether the wave-output device reads its volume back. Where it cannot (Wine has no sound
// card), selvor reads the volume as 0, its documented value for an unreadable volume, and
// that is what the volume tests expect there.
inline bool volumeDeviceReadable() {
    uint32_t word = 0;
    return platform::waveOutGetVolume(&word);
}

class DebugLog {
  public:
    static void capture(const char16_t *text) {
        std::lock_guard<std::mutex> guard(lock());
        lines().push_back(platform::toUtf8(text));
    }
    static std::vector<std::string> take() {
        std::lock_guard<std::mutex> guard(lock());
        std::vector<std::string> out;
        out.swap(lines());
        return out;
    }

  private:
    static std::mutex &lock() {
        static std::mutex m;
        return m;
    }
    static std::vector<std::string> &lines() {
        static std::vector<std::string> l;
        return l;
    }
};

inline void pointAtTestStack() {
    platform::hooks::clearModulePaths();
    platform::hooks::setModulePath(u"FMS_API.dll", std::string(FM_LIB_FILE("fm_test_stack")));
}

class SessionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fm_test_stack::reset();
        pointAtTestStack();
        platform::hooks::registryReset();
        platform::hooks::setWaveOutReadFails(false);
        platform::hooks::setWaveOutVolume(0xFFFFFFFFu);
        FMSetDebugFunction(&DebugLog::capture);
        DebugLog::take();
    }

    void TearDown() override {
        if (handle_ != nullptr) {
            EXPECT_EQ(FMClose(handle_), FM_ERROR_SUCCESS);
        }
        handle_ = nullptr;
        FMSetDebugFunction(nullptr);
        fm_test_stack::reset();
        platform::hooks::clearModulePaths();
    }

    // Opens the session (a new session sees the receiver as off), then forgets the calls so
    // far.
    FmHandle open() {
        handle_ = FMOpen(0);
        EXPECT_NE(handle_, nullptr) << "last error " << PlatformGetLastError();
        fm_test_stack::clearCalls();
        DebugLog::take();
        return handle_;
    }

    // Opens and powers on with the band; the calls so far are forgotten.
    FmHandle openPowered(uint32_t band = 0) {
        open();
        EXPECT_EQ(FMPowerOn(handle_, 1, band), FM_ERROR_SUCCESS);
        fm_test_stack::waitStackIdle();
        fm_test_stack::clearCalls();
        DebugLog::take();
        return handle_;
    }

    // Closes the session now instead of at tear-down.
    uint32_t close() {
        const uint32_t result = FMClose(handle_);
        handle_ = nullptr;
        return result;
    }

    FmHandle handle_ = nullptr;
};

}  // namespace fm_session_test
