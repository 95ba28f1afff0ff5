// The exports that need no session, the client's debug output and the model detection.
#include <gtest/gtest.h>
#include <selvor.h>

#include <client_debug.hpp>
#include <library_state.hpp>
#include <model_detection.hpp>
#include <session.hpp>
#include <string>
#include <test_hooks.hpp>
#include <vector>

namespace selvor::test {
namespace {

TEST(DeviceExportsTest, OneDeviceWhetherOrNotASessionIsOpen) {
    EXPECT_EQ(FMGetNumDevs(), 1u);
    FmSession session(nullptr, &library().settings);
    // The session is installed by storing its address directly, without an open call, because only
    // the shared handle matters to this test.
    library().openHandle.store(&session);
    EXPECT_EQ(FMGetNumDevs(), 1u);
    // The session is a local object, so the handle is cleared before it goes out of scope.
    // Otherwise later tests would find a dangling pointer in the shared library state.
    library().openHandle.store(nullptr);
}

constexpr char16_t kUntouched = 0xAAAA;

// Fills the fields with recognisable values, so that a test can tell a field that was left alone
// from one that was written, even if zero was written.
FmDeviceInfo prefilled(uint32_t size) {
    FmDeviceInfo info{};
    info.size = size;
    info.info1 = info.info2 = info.info3 = 0x11111111;
    for (char16_t &unit : info.deviceName) unit = kUntouched;
    return info;
}

TEST(DeviceExportsTest, DeviceInfoIsWrittenOnlyForDeviceZeroAndSize56) {
    struct Case {
        const char *name;
        uint32_t index;
        uint32_t size;
        uint32_t result;
    };
    const Case cases[] = {
        {"device 0, size 56", 0, 56, FM_ERROR_SUCCESS},
        {"size 55", 0, 55, FM_ERROR_INVALID_PARAMETER},
        {"size 57", 0, 57, FM_ERROR_INVALID_PARAMETER},
        {"device 1", 1, 56, FM_ERROR_INVALID_PARAMETER},
    };
    const std::u16string name = u"NVQ_BRF6350_1";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FmDeviceInfo info = prefilled(c.size);
        EXPECT_EQ(FMGetDevInfo(c.index, &info), c.result);
        EXPECT_EQ(info.size, c.size);
        // A rejected call must leave the caller's record as it was. One number and the first name
        // unit stand for the rest.
        if (c.result != FM_ERROR_SUCCESS) {
            EXPECT_EQ(info.info1, 0x11111111u);
            EXPECT_EQ(info.deviceName[0], kUntouched);
            continue;
        }
        EXPECT_EQ(info.info1, 0x00040001u);
        EXPECT_EQ(info.info2, 0x00020001u);
        EXPECT_EQ(info.info3, 0xFFFEFFFFu);
        EXPECT_EQ(std::u16string(info.deviceName), name);
        // The name has 13 units and its terminator sits at unit 13, so units 14 to 19 must still
        // hold the fill value. The limit of 20 follows from the layout: 56 bytes less the 16
        // before the name leave 40, or 20 two-byte units.
        for (size_t i = name.size() + 1; i < 20; ++i) {
            EXPECT_EQ(info.deviceName[i], kUntouched) << "unit " << i;
        }
    }
    EXPECT_EQ(FMGetDevInfo(0, nullptr), FM_ERROR_INVALID_PARAMETER);
}

// The debug function is passed without any context argument, so the collected lines live at
// namespace scope and SetUp must empty them for each test.
std::vector<std::u16string> debugLines;
void collectDebugLine(const char16_t *text) {
    debugLines.emplace_back(text);
}

class ClientDebugTest : public ::testing::Test {
  protected:
    void SetUp() override { debugLines.clear(); }
    // The debug function outlives a single test, so it is removed here; otherwise later tests in
    // the same program would go on adding lines.
    void TearDown() override { FMSetDebugFunction(nullptr); }
};

TEST_F(ClientDebugTest, NothingIsWrittenWithoutADebugFunction) {
    clientDebugPrint(u"FM_Tune %d\r\n", 87500);
    clientDebugText(u"fixed\r\n");
    // Setting and then removing the function shows that removal really stops the output, beyond
    // the case where none was ever set.
    FMSetDebugFunction(collectDebugLine);
    FMSetDebugFunction(nullptr);
    clientDebugPrint(u"after %s\r\n", u"off");
    EXPECT_TRUE(debugLines.empty());
}

TEST_F(ClientDebugTest, FormattedAndFixedTexts) {
    FMSetDebugFunction(collectDebugLine);
    clientDebugPrint(u"Command %s status %d\r\n", u"tune", -3);
    // The fixed text is passed through without formatting. The percent signs must arrive
    // unchanged, as there are no arguments for them to consume.
    clientDebugText(u"100% fixed %d\r\n");
    EXPECT_EQ(debugLines,
              (std::vector<std::u16string>{u"Command tune status -3\r\n", u"100% fixed %d\r\n"}));
}

TEST_F(ClientDebugTest, ALineKeepsAtMost255Units) {
    FMSetDebugFunction(collectDebugLine);
    const std::u16string longText(300, u'x');
    // The formatted text would be 301 units: 300 from the argument and the exclamation mark. It is
    // cut to 255, so the mark is lost and the line still arrives as one call.
    clientDebugPrint(u"%s!", longText.c_str());
    ASSERT_EQ(debugLines.size(), 1u);
    EXPECT_EQ(debugLines[0], std::u16string(255, u'x'));
}

TEST(ModelDetectionTest, ModelFlagFromTheOemText) {
    struct Case {
        const char16_t *text;
        uint8_t flag;
    };
    // The model text may stand anywhere and may occur more than once, but it must match in case
    // and without gaps.
    const Case cases[] = {
        {u"M5521", 1},
        {u"HTC_M5524_EU rev 2", 1},
        {u"xxM5521M5524", 1},
        {u"m5521", 0},
        {u"M552", 0},
        {u"M 5521", 0},
        {u"", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(platform::toUtf8(c.text));
        EXPECT_EQ(modelFlagForOemText(c.text), c.flag);
        platform::hooks::setOemInfo(c.text);
        // 0xFF is neither expected result, so a detectModel() that stored nothing would fail even
        // in the cases that expect 0.
        library().modelFlag.store(0xFF);
        detectModel();
        EXPECT_EQ(library().modelFlag.load(), c.flag);
    }
}

TEST(ModelDetectionTest, OnlyThe127CharactersThatFitAreLookedAt) {
    struct Case {
        const char *name;
        size_t padding;
        uint8_t flag;
    };
    // The model text is five characters long: 122 + 5 = 127 just fits, while 123 + 5 = 128 loses
    // its last character and leaves only "M552".
    const Case cases[] = {{"ends at 127", 122, 1}, {"ends at 128", 123, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        platform::hooks::setOemInfo(std::u16string(c.padding, u'.') + u"M5524");
        detectModel();
        EXPECT_EQ(library().modelFlag.load(), c.flag);
    }
}

TEST(ModelDetectionTest, UnreadableTextCountsAsEmpty) {
    platform::hooks::setOemInfo(u"M5521");
    detectModel();
    // The flag is first brought to 1, so the 0 afterwards shows that the unreadable text replaced
    // the old result instead of leaving it in place.
    ASSERT_EQ(library().modelFlag.load(), 1);
    platform::hooks::setOemInfoUnavailable();
    detectModel();
    EXPECT_EQ(library().modelFlag.load(), 0);
}

}  // namespace
}  // namespace selvor::test
