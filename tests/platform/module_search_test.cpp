// Where loadLibrary finds a library given by its bare name: dlopen's own search first, then
// beside the platform library, then its subdirectory for the installed simulated stack.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <platform.hpp>
#include <string>
#include <test_hooks.hpp>

namespace {

namespace fs = std::filesystem;
using namespace platform;

const fs::path kProbeDir = FM_PROBE_DIR;
const char *const kProbeFile = "libfm_probe.so";

// A directory standing in for the one the platform library was loaded from.
class ModuleSearch : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "fm-module-search-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        base_ = pattern;
        fs::create_directory(base_ / FM_FALLBACK_MODULE_SUBDIR);
        hooks::setModuleSearchBase(base_.string());
    }
    void TearDown() override {
        hooks::clearModulePaths();
        std::error_code ec;
        fs::remove_all(base_, ec);
    }

    // Places the probe copy `variant` under `name` beside the base or in its subdirectory.
    void place(const char *variant, const fs::path &where, const std::string &name) {
        fs::copy_file(kProbeDir / variant / kProbeFile, where / name);
    }
    fs::path beside() const { return base_; }
    fs::path fallback() const { return base_ / FM_FALLBACK_MODULE_SUBDIR; }

    // Which copy answers after loading `fileName`: "" when none loaded, "other" when the loaded
    // library is not a probe.
    static std::string loadedVariant(const char16_t *fileName) {
        ModuleHandle module = loadLibrary(fileName);
        if (module == nullptr) return "";
        using Variant = const char *(*)();
        auto variant = reinterpret_cast<Variant>(findSymbol(module, u"fm_probe_variant"));
        std::string answer = variant != nullptr ? variant() : "other";
        freeLibrary(module);
        return answer;
    }

    fs::path base_;
};

TEST_F(ModuleSearch, SubdirectoryIsTheLastResort) {
    struct Case {
        bool besideCopy;
        bool fallbackCopy;
        const char *loaded;
    };
    const Case cases[] = {
        {false, true, "fallback"},
        {true, true, "beside"},
        {true, false, "beside"},
        {false, false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "beside " << c.besideCopy << ", subdirectory " << c.fallbackCopy);
        fs::remove(beside() / kProbeFile);
        fs::remove(fallback() / kProbeFile);
        if (c.besideCopy) place("beside", beside(), kProbeFile);
        if (c.fallbackCopy) place("fallback", fallback(), kProbeFile);
        EXPECT_EQ(loadedVariant(u"fm_probe.dll"), c.loaded);
    }
}

TEST_F(ModuleSearch, SystemLibraryWinsOverTheSubdirectory) {
    // A library of the system's search path, shadowed by nothing in the subdirectory.
    place("fallback", fallback(), "libm.so.6");
    ModuleHandle module = loadLibrary(u"libm.so.6");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(findSymbol(module, u"fm_probe_variant"), nullptr);
    EXPECT_NE(findSymbol(module, u"cos"), nullptr);
    freeLibrary(module);
}

TEST_F(ModuleSearch, PathsAreNotSearched) {
    place("fallback", fallback(), kProbeFile);
    // A name with a directory is taken as it is, relative or not.
    const std::string relative = std::string("./") + kProbeFile;
    hooks::setModulePath(u"probe.dll", relative);
    EXPECT_EQ(loadedVariant(u"probe.dll"), "");
    hooks::setModulePath(u"probe.dll", (fallback() / kProbeFile).string());
    EXPECT_EQ(loadedVariant(u"probe.dll"), "fallback");
}

}  // namespace
