// Loading and unloading selvor itself: a session still open at unload is closed, and the
// handset model read at load picks the mute codes.
#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif
#include <fm_platform.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <selvor.h>

#include <cstdlib>
#include <lib_file.hpp>
#include <platform.hpp>
#include <string>
#include <test_hooks.hpp>
#include <test_stack.hpp>
#include <utf16_format.hpp>
#include <vector>

namespace {

using fm_test_stack::Call;
using ::testing::ElementsAre;
constexpr uint32_t H = fm_test_stack::kDefaultHandle;

#if defined(_WIN32)
// The same steps on LoadLibraryW: the module handle, its entries, its release.
void *loadModule(const std::string &path) {
    const std::wstring wide(path.begin(), path.end());
    return ::LoadLibraryW(wide.c_str());
}
void *moduleEntry(void *module, const char *name) {
    return reinterpret_cast<void *>(::GetProcAddress(static_cast<HMODULE>(module), name));
}
bool unloadModule(void *module) {
    return ::FreeLibrary(static_cast<HMODULE>(module)) != FALSE;
}
bool moduleStillLoaded(const std::string &) {
    return ::GetModuleHandleW(L"selvor.dll") != nullptr;
}
std::string moduleError() {
    return "error " + std::to_string(::GetLastError());
}
#else
void *loadModule(const std::string &path) {
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}
void *moduleEntry(void *module, const char *name) {
    return dlsym(module, name);
}
bool unloadModule(void *module) {
    return dlclose(module) == 0;
}
bool moduleStillLoaded(const std::string &path) {
    return dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD) != nullptr;
}
std::string moduleError() {
    return dlerror();
}
#endif

const std::string kSelvorPath = std::string(FM_LIB_FILE("selvor"));

// selvor loaded for one test and unloaded at its end.
class LoadedSelvor : public ::testing::Test {
  protected:
    void SetUp() override {
        fm_test_stack::reset();
        platform::hooks::clearModulePaths();
        platform::hooks::setModulePath(u"FMS_API.dll", std::string(FM_LIB_FILE("fm_test_stack")));
        platform::hooks::registryReset();
    }
    void TearDown() override {
        if (library_ != nullptr) unload();
        platform::hooks::setOemInfo(u"");
        fm_test_stack::reset();
        platform::hooks::clearModulePaths();
    }

    void load() {
        library_ = loadModule(kSelvorPath);
        ASSERT_NE(library_, nullptr) << moduleError();
        open_ = reinterpret_cast<decltype(open_)>(moduleEntry(library_, "FMOpen"));
        powerOn_ = reinterpret_cast<decltype(powerOn_)>(moduleEntry(library_, "FMPowerOn"));
        setProp_ = reinterpret_cast<decltype(setProp_)>(moduleEntry(library_, "FMSetProp"));
        getProp_ = reinterpret_cast<decltype(getProp_)>(moduleEntry(library_, "FMGetProp"));
        ASSERT_TRUE(open_ && powerOn_ && setProp_ && getProp_);
    }

    void unload() {
        // The stack must not call back into a library that is gone: the power-off report of
        // the closing session is left out, and whatever is queued goes first.
        fm_test_stack::clearAnswer("FM_Disable");
        fm_test_stack::waitStackIdle();
        ASSERT_TRUE(unloadModule(library_));
        library_ = nullptr;
        // Really gone, not just released.
        EXPECT_FALSE(moduleStillLoaded(kSelvorPath));
    }

    void *library_ = nullptr;
    FmHandle (*open_)(uint32_t) = nullptr;
    uint32_t (*powerOn_)(FmHandle, uint32_t, uint32_t) = nullptr;
    uint32_t (*setProp_)(FmHandle, uint32_t, uint32_t) = nullptr;
    uint32_t (*getProp_)(FmHandle, uint32_t, uint32_t *) = nullptr;
};

// An unload by dlclose or FreeLibrary, with the stack's threads running: the close runs in
// full, and a receiver that is off is powered on first so that it can be closed.
TEST_F(LoadedSelvor, UnloadingClosesAnOpenSession) {
    const Call closing[] = {Call{"FM_SetRDS", {H, 0}}, Call{"FM_MuteRadio", {H, 0}},
                            Call{"FM_Disable", {H}}, Call{"FM_Destroy", {H}},
                            Call{"FM_Deinit", {}}};
    const struct {
        const char *what;
        bool receiverOn;
        std::vector<Call> before;  // what comes before the close's own steps
    } cases[] = {
        {"receiver on", true, {}},
        {"receiver off",
         false,
         {Call{"FM_Enable", {H}}, Call{"FM_SetBand", {H, 0}}, Call{"FM_SetRDS", {H, 1}},
          Call{"FM_MuteRadio", {H, 2}}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        fm_test_stack::reset();
        load();
        FmHandle h = open_(0);
        ASSERT_NE(h, nullptr);
        if (c.receiverOn) {
            ASSERT_EQ(powerOn_(h, 1, 0), FM_ERROR_SUCCESS);
        }
        fm_test_stack::waitStackIdle();
        fm_test_stack::clearCalls();
        unload();
        std::vector<Call> expected = c.before;
        expected.insert(expected.end(), std::begin(closing), std::end(closing));
        EXPECT_EQ(fm_test_stack::calls(), expected);
    }
}

// A process that exits with the session open ends with its own exit status and says nothing
// on stderr: no exception, no abort, no sanitizer report. On Linux exit() leaves the other
// threads running, and the close runs after the static destructors: with the receiver off it
// powers on (waiting for the stack's answer) and publishes the volume first. On Windows the
// process has ended its other threads before it unloads the libraries, and selvor leaves the
// session alone: nothing waits for the stack's answer, nor for the stack's thread that was
// inside selvor's handler when the process ended.
TEST_F(LoadedSelvor, ExitingWithAnOpenSessionClosesItCleanly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr int kNoSession = 2;
    const struct {
        const char *what;
        bool receiverOn;
        bool stackDelivering;
        int status;
    } cases[] = {
        {"receiver off", false, false, 0},
        {"receiver on, the stack delivering", true, true, 7},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(
            {
                load();
                FmHandle h = open_(0);
                if (h == nullptr) std::_Exit(kNoSession);
                if (c.receiverOn && powerOn_(h, 1, 0) != FM_ERROR_SUCCESS) std::_Exit(kNoSession);
                if (c.stackDelivering) {
                    fm_test_stack::startFlood(
                        {fm_test_stack::commandStatus(FMS_CMD_TUNE, FMS_SUCCESSED, 95000)});
                    while (fm_test_stack::floodDelivered() < 100) platform::sleepMs(1);
                }
                std::exit(c.status);
            },
            ::testing::ExitedWithCode(c.status), ::testing::IsEmpty());
    }
}

TEST_F(LoadedSelvor, UnloadingWithoutASessionCallsNothing) {
    load();
    unload();
    EXPECT_TRUE(fm_test_stack::calls().empty());
}

TEST_F(LoadedSelvor, TheModelReadAtLoadPicksTheMuteCodes) {
    const struct {
        std::u16string oemText;
        uint32_t soundOnCode;
        uint32_t mutedCode;
    } cases[] = {
        {u"Neutral handset", 2, 0},
        {u"HTC M5521 rev B", 1, 2},
        {u"xxM5524yy", 1, 2},
        {u"htc m5521", 2, 0},  // case matters
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(platform::toUtf8(c.oemText.c_str()));
        fm_test_stack::reset();
        platform::hooks::setOemInfo(c.oemText);
        load();
        FmHandle h = open_(0);
        ASSERT_NE(h, nullptr);
        ASSERT_EQ(powerOn_(h, 1, 0), FM_ERROR_SUCCESS);
        fm_test_stack::waitStackIdle();
        fm_test_stack::clearCalls();
        EXPECT_EQ(setProp_(h, FM_PROP_MUTE, 0), FM_ERROR_SUCCESS);
        EXPECT_EQ(setProp_(h, FM_PROP_MUTE, 1), FM_ERROR_SUCCESS);
        EXPECT_THAT(fm_test_stack::calls(), ElementsAre(Call{"FM_MuteRadio", {H, c.soundOnCode}},
                                                        Call{"FM_MuteRadio", {H, c.mutedCode}}));
        // Read back through the same codes: only the code for muted reads as muted.
        for (uint32_t reported : {0u, 1u, 2u}) {
            fm_test_stack::setAnswer(
                "FM_GetMuteMode",
                {fm_test_stack::commandStatus(FMS_CMD_GET_MUTE_MODE, FMS_SUCCESSED, reported)},
                fm_test_stack::Delivery::StackThread);
            uint32_t value = 99;
            EXPECT_EQ(getProp_(h, FM_PROP_MUTE, &value), FM_ERROR_SUCCESS);
            EXPECT_EQ(value, reported == c.mutedCode ? 1u : 0u) << "reported " << reported;
        }
        unload();  // closes the session
    }
}

}  // namespace
