#include <gtest/gtest.h>

#include <lib_file.hpp>
#include <platform.hpp>
#include <string>
#include <test_hooks.hpp>
#include <vector>

namespace {

using namespace platform;

TEST(Registry, WritesOnlyIntoExistingKeys) {
    hooks::registryReset();
    EXPECT_TRUE(registryWriteDword(u"ControlPanel\\Volume", u"Volume", 0x77777777));
    EXPECT_TRUE(
        registryWriteDword(u"ControlPanel\\Notifications\\ShellOverrides", u"SavedVolume", 5));
    EXPECT_EQ(hooks::registryReadDword(u"ControlPanel\\Volume", u"Volume"), 0x77777777u);
    EXPECT_EQ(
        hooks::registryReadDword(u"ControlPanel\\Notifications\\ShellOverrides", u"SavedVolume"),
        5u);

    // Writing under an absent key fails and does not create the key, so the read that follows
    // finds nothing.
    EXPECT_FALSE(registryWriteDword(u"ControlPanel\\Missing", u"Volume", 1));
    EXPECT_EQ(hooks::registryReadDword(u"ControlPanel\\Missing", u"Volume"), std::nullopt);

    hooks::registryRemoveKey(u"ControlPanel\\Volume");
    EXPECT_FALSE(registryWriteDword(u"ControlPanel\\Volume", u"Volume", 1));
    // Reset also drops written values: the 0x77777777 stored above can no longer be read.
    hooks::registryReset();
    EXPECT_EQ(hooks::registryReadDword(u"ControlPanel\\Volume", u"Volume"), std::nullopt);
}

TEST(Audio, VolumeWordAndReload) {
    uint32_t word = 0;
    waveOutSetVolume(0x12345678);
    EXPECT_EQ(hooks::waveOutVolume(), 0x12345678u);
#if defined(_WIN32)
    // The system's device: under Wine there is none, and reading fails.
    if (waveOutGetVolume(&word)) {
        EXPECT_EQ(word, 0x12345678u);
    }
#else
    ASSERT_TRUE(waveOutGetVolume(&word));
    EXPECT_EQ(word, 0x12345678u);
#endif
    hooks::setWaveOutReadFails(true);
    EXPECT_FALSE(waveOutGetVolume(&word));
    hooks::setWaveOutReadFails(false);
    // Only the increase is checked, because the counter may already have moved in earlier tests of
    // the same process.
    uint32_t before = hooks::audioReloadCount();
    audioReloadSettings();
    EXPECT_EQ(hooks::audioReloadCount(), before + 1);
}

TEST(OemInfo, CopiesAndTruncates) {
    hooks::setOemInfo(u"Handset M5524");
    char16_t buffer[128];
    ASSERT_TRUE(oemInfo(buffer, 128));
    EXPECT_EQ(std::u16string(buffer), u"Handset M5524");
    // Room for five units means four characters and the terminator, so the name is cut to "Hand"
    // and the call still succeeds.
    char16_t small[5];
    ASSERT_TRUE(oemInfo(small, 5));
    EXPECT_EQ(std::u16string(small), u"Hand");
    hooks::setOemInfoUnavailable();
    EXPECT_FALSE(oemInfo(buffer, 128));
    hooks::setOemInfo(u"");
}

TEST(TickCount, FollowsTheHookThenTheClock) {
    hooks::setTickCount(0xFFFFFF00u);
    EXPECT_EQ(tickCount(), 0xFFFFFF00u);
    // From 0xFFFFFF00 it takes 256 ticks to wrap to 0 and 100 more to get here, hence 356.
    hooks::setTickCount(100);
    EXPECT_EQ(tickCount() - 0xFFFFFF00u, 356u);  // unsigned difference across the wrap
    hooks::useRealTickCount();
    // The real clock moves on; its steps may be coarse (about 16 ms under Wine).
    const uint32_t a = tickCount();
    // At most 1000 rounds, so a clock that stands still fails the check below instead of hanging
    // the test.
    for (int i = 0; i < 1000 && tickCount() == a; ++i) sleepMs(2);
    EXPECT_NE(tickCount(), a);
}

// While set, sleeping returns at once: an hour's sleep here would outlast the test's limit.
TEST(Sleep, InstantWhileSet) {
    hooks::setInstantSleep(true);
    sleepMs(3600u * 1000u);
    hooks::setInstantSleep(false);
    // Sleeping waits again: the clock moves on (in steps of about 16 ms under Wine).
    const uint32_t a = tickCount();
    for (int i = 0; i < 1000 && tickCount() == a; ++i) sleepMs(2);
    EXPECT_NE(tickCount(), a);
}

TEST(DebuggerOutput, SilentUntilAttached) {
    std::vector<std::u16string> lines;
    EXPECT_FALSE(debuggerAttached());
    debugOutput(u"lost");
    hooks::setDebugSink([&](const char16_t *t) { lines.emplace_back(t); });
    EXPECT_TRUE(debuggerAttached());
    debugOutput(u"seen\r\n");
    // The sink holds a reference to the local vector, so it has to be detached before the test
    // returns.
    hooks::setDebugSink(nullptr);
    EXPECT_FALSE(debuggerAttached());
    debugOutput(u"lost again");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], u"seen\r\n");
}

// The public sink: every line with the context given, none once detached or replaced.
TEST(DebuggerOutput, PublicSinkGetsTheContextUntilReplaced) {
    // The sink is a plain function pointer and cannot capture, so the object that collects the
    // lines travels as the context. Two objects show which registration received each line.
    struct Lines {
        std::vector<std::u16string> seen;
        static void sink(const PlatformChar *text, void *context) {
            static_cast<Lines *>(context)->seen.emplace_back(text);
        }
    } first, second;
    PlatformAttachDebugger(&Lines::sink, &first);
    debugOutput(u"one\r\n");
    PlatformAttachDebugger(&Lines::sink, &second);
    debugOutput(u"two\r\n");
    PlatformAttachDebugger(nullptr, nullptr);
    debugOutput(u"lost");
    EXPECT_FALSE(debuggerAttached());
    EXPECT_EQ(first.seen, std::vector<std::u16string>{u"one\r\n"});
    EXPECT_EQ(second.seen, std::vector<std::u16string>{u"two\r\n"});
}

TEST(Modules, HandsetNameMapsToSharedObjectAndCanBeRedirected) {
    // The platform library itself stands in for a module that exists.
    hooks::setModulePath(u"FMPLATFORM.dll", FM_LIB_FILE("fmplatform"));
    ModuleHandle m = loadLibrary(u"FMPLATFORM.dll");
    ASSERT_NE(m, nullptr);
    EXPECT_NE(findSymbol(m, u"PlatformCreateEvent"), nullptr);
    EXPECT_EQ(findSymbol(m, u"NoSuchEntry"), nullptr);
    // The same lookup succeeded above; hiding the name makes it fail although the library is still
    // loaded.
    hooks::setHiddenSymbols({u"PlatformCreateEvent"});
    EXPECT_EQ(findSymbol(m, u"PlatformCreateEvent"), nullptr);
    freeLibrary(m);

    hooks::setModulePath(u"FMS_API.dll", "");  // pointed at nothing
    EXPECT_EQ(loadLibrary(u"FMS_API.dll"), nullptr);
    // Drops the redirections, so the last load goes through the ordinary search and fails there.
    hooks::clearModulePaths();
    EXPECT_EQ(loadLibrary(u"NO_SUCH_MODULE.dll"), nullptr);
}

}  // namespace
