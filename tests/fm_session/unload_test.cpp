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

TEST_F(LoadedSelvor, UnloadingClosesAnOpenSession) {
    load();
    FmHandle h = open_(0);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(powerOn_(h, 1, 0), FM_ERROR_SUCCESS);
    fm_test_stack::waitStackIdle();
    fm_test_stack::clearCalls();
    unload();
    EXPECT_THAT(
        fm_test_stack::calls(),
        ElementsAre(Call{"FM_SetRDS", {H, 0}}, Call{"FM_MuteRadio", {H, 0}},
                    Call{"FM_Disable", {H}}, Call{"FM_Destroy", {H}}, Call{"FM_Deinit", {}}));
}

// A process that exits with the session open and the receiver off: the close runs after the
// static destructors, powers on and publishes the volume, and the process still exits cleanly
// (a sanitizer build aborts otherwise).
TEST_F(LoadedSelvor, ExitingWithAnOpenSessionClosesItCleanly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            load();
            FmHandle h = open_(0);
            if (h == nullptr) std::_Exit(2);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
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
        uint32_t code1ReadsAs;  // a reported mute code 1
    } cases[] = {
        {u"Neutral handset", 2, 0, 1},
        {u"HTC M5521 rev B", 1, 2, 0},
        {u"xxM5524yy", 1, 2, 0},
        {u"htc m5521", 2, 0, 1},  // case matters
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
        const struct {
            uint32_t reported;
            uint32_t muted;
        } readings[] = {{0, 0}, {1, c.code1ReadsAs}, {2, 1}};
        for (const auto &r : readings) {
            fm_test_stack::setAnswer(
                "FM_GetMuteMode",
                {fm_test_stack::commandStatus(FMS_CMD_GET_MUTE_MODE, FMS_SUCCESSED, r.reported)},
                fm_test_stack::Delivery::StackThread);
            uint32_t value = 99;
            EXPECT_EQ(getProp_(h, FM_PROP_MUTE, &value), FM_ERROR_SUCCESS);
            EXPECT_EQ(value, r.muted) << "reported " << r.reported;
        }
        unload();  // closes the session
    }
}

}  // namespace
