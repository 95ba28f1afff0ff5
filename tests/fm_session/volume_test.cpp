// The volume property: stack volume, wave-output volume word, registry values, read-back.
#include "session_fixture.hpp"

namespace fm_session_test {
namespace {

using ::testing::ElementsAre;

const std::u16string kVolumeKey = u"ControlPanel\\Volume";
const std::u16string kSavedKey = u"ControlPanel\\Notifications\\ShellOverrides";

using VolumeTest = SessionTest;

TEST_F(VolumeTest, PercentBecomesStackVolumeVolumeWordAndReadsBack) {
    // Each hex digit of the word holds the same level, 0 to 15. 3 percent is 0.45 of a level and
    // gives 0, 4 percent is 0.6 and gives 1. Reading back converts the level, not the percentage
    // that was set: 50 gives level 7, and 7 * 100 / 15 is cut to 46.
    const struct {
        uint32_t percent;
        // This is percent * 65535 / 100, cut to a whole number: 50 gives 32767, 51 gives 33422.
        uint32_t stackVolume;  // the 16-bit pattern FM_SetVolume receives
        uint32_t word;
        uint32_t readBack;
    } cases[] = {
        {0, 0, 0x00000000u, 0},
        {3, 1966, 0x00000000u, 0},
        {4, 2621, 0x11111111u, 6},
        {50, 32767, 0x77777777u, 46},
        {51, 33422, 0x88888888u, 53},
        {97, 63568, 0xFFFFFFFFu, 100},
        {100, 65535, 0xFFFFFFFFu, 100},
        // Above 100 counts as 100, so no level runs into the next group of the word.
        {101, 65535, 0xFFFFFFFFu, 100},
        {104, 65535, 0xFFFFFFFFu, 100},
        {0xFFFFFFFFu, 65535, 0xFFFFFFFFu, 100},
    };
    open();  // no power needed
    for (const auto &c : cases) {
        SCOPED_TRACE(c.percent);
        platform::hooks::registryReset();
        // No case expects this word, so a write that did not happen shows.
        platform::hooks::setWaveOutVolume(0x5A5A5A5Au);
        // The count runs on across cases, so the check is for one more reload than before.
        const uint32_t reloads = platform::hooks::audioReloadCount();
        fm_test_stack::clearCalls();
        // Even with the stack refusing, the property call succeeds and the word and registry
        // values are still written.
        fm_test_stack::setResult("FM_SetVolume", FMS_FAILED);  // not examined
        EXPECT_EQ(FMSetProp(handle_, FM_PROP_VOLUME, c.percent), FM_ERROR_SUCCESS);
        EXPECT_THAT(fm_test_stack::calls(),
                    ElementsAre(Call{"FM_SetVolume", {H, c.stackVolume, 0}}));
        EXPECT_EQ(platform::hooks::waveOutVolume(), c.word);
        EXPECT_EQ(platform::hooks::registryReadDword(kVolumeKey, u"Volume"), c.word);
        EXPECT_EQ(platform::hooks::registryReadDword(kSavedKey, u"SavedVolume"), c.word);
        EXPECT_EQ(platform::hooks::audioReloadCount(), reloads + 1);
        uint32_t value = 0xDEADBEEF;
        EXPECT_EQ(FMGetProp(handle_, FM_PROP_VOLUME, &value), FM_ERROR_SUCCESS);
        // Where the volume device cannot be read, the property still succeeds and gives 0.
        EXPECT_EQ(value, volumeDeviceReadable() ? c.readBack : 0u);
    }
}

TEST_F(VolumeTest, ReadBackUsesTheLowestLevelGroupOnly) {
    // The upper digits are ignored: 0x0000FFF7 has level 7 and reads 46, while 0xFFFFFFF0 has
    // level 0 and reads 0.
    const struct {
        uint32_t word;
        uint32_t percent;
    } cases[] = {
        {0x0000FFF7u, 46}, {0xFFFFFFF0u, 0},  {0x00000001u, 6},   {0x00000009u, 60},
        {0x0000000Du, 86}, {0x0000000Eu, 93}, {0x0000000Fu, 100},
    };
    open();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.word);
        platform::hooks::setWaveOutVolume(c.word);
        uint32_t value = 0;
        EXPECT_EQ(FMGetProp(handle_, FM_PROP_VOLUME, &value), FM_ERROR_SUCCESS);
        EXPECT_EQ(value, volumeDeviceReadable() ? c.percent : 0u);
    }
    // A failing read is no error to the caller, who gets success and 0; the 0xDEADBEEF set
    // beforehand shows that the 0 was really written.
    platform::hooks::setWaveOutReadFails(true);
    uint32_t value = 0xDEADBEEF;
    EXPECT_EQ(FMGetProp(handle_, FM_PROP_VOLUME, &value), FM_ERROR_SUCCESS);
    EXPECT_EQ(value, 0u);
}

TEST_F(VolumeTest, MissingKeyIsSkippedAndTheRestStillHappens) {
    open();
    platform::hooks::registryRemoveKey(kSavedKey);
    const uint32_t reloads = platform::hooks::audioReloadCount();
    EXPECT_EQ(FMSetProp(handle_, FM_PROP_VOLUME, 50), FM_ERROR_SUCCESS);
    EXPECT_EQ(platform::hooks::waveOutVolume(), 0x77777777u);
    EXPECT_EQ(platform::hooks::registryReadDword(kVolumeKey, u"Volume"), 0x77777777u);
    // Setting the volume does not create the missing key, so there is still nothing to read.
    EXPECT_EQ(platform::hooks::registryReadDword(kSavedKey, u"SavedVolume"), std::nullopt);
    EXPECT_EQ(platform::hooks::audioReloadCount(), reloads + 1);
}

}  // namespace
}  // namespace fm_session_test
