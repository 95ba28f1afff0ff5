/*
 * Checks the UTF-16 formatter and two text helpers, substring search and UTF-8 conversion. The
 * formatter writes into a caller's buffer of a given size, ends the text with a terminator and
 * cuts what does not fit.
 */
#include <gtest/gtest.h>

#include <string>
#include <utf16_format.hpp>

namespace {

std::u16string formatted(const char16_t *fmt, auto... args) {
    char16_t buffer[256];
    platform::format(buffer, 256, fmt, args...);
    return buffer;
}

TEST(Utf16Format, ConversionsOfTheDebugLines) {
    // A width is a minimum, so 123 under %02d stays whole, and the minus sign counts towards it:
    // -5 under %04d gives -005. The argument's bits are read as the conversion says, so 0xFFFFFFFF
    // is -1 under %d.
    struct Case {
        std::u16string got, want;
    } cases[] = {
        {formatted(u"GroupType=%d%s\r\n", 2, u"A"), u"GroupType=2A\r\n"},
        {formatted(u"%02d.%02d.%04d", 6, 9, 1982), u"06.09.1982"},
        {formatted(u"%02d", 123), u"123"},
        {formatted(u"%d", -2147483647 - 1), u"-2147483648"},
        {formatted(u"%d", uint32_t{0xFFFFFFFF}), u"-1"},
        {formatted(u"%u", uint32_t{0xFFFFFFFF}), u"4294967295"},
        {formatted(u"%x", 0xBEEFu), u"beef"},
        {formatted(u"%04d", -5), u"-005"},
        {formatted(u"100%% %s", u"sure"), u"100% sure"},
        {formatted(u"%s|%s", static_cast<const char16_t *>(nullptr), u"x"), u"(null)|x"},
        {formatted(u"%d %d", 1), u"1 "},  // a missing argument prints nothing
        {formatted(u"\u00e4%s", u"\u00ff"), u"\u00e4\u00ff"},
    };
    for (const auto &c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Utf16Format, TruncatesSafelyAtTheBufferEnd) {
    char16_t buffer[8];
    for (auto &u : buffer) u = u'#';
    // Size 5 leaves four units for text. The result is the 4 units written, not the 15 of the full
    // text.
    size_t n = platform::format(buffer, 5, u"%s and more", u"abcdef");
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(std::u16string(buffer), u"abcd");
    EXPECT_EQ(buffer[5], u'#');  // nothing written past the given size

    std::u16string longText(1000, u'x');
    char16_t line[256];
    n = platform::format(line, 256, u"%s%d", longText.c_str(), 42);
    EXPECT_EQ(n, 255u);
    EXPECT_EQ(line[255], 0);

    // A number that does not fit is cut, not overrun.
    n = platform::format(buffer, 3, u"%d", 123456);
    EXPECT_EQ(std::u16string(buffer), u"12");
}

TEST(Utf16Format, ZeroSizedBufferWritesNothing) {
    char16_t c = u'#';
    // With size 0 there is no room even for the terminator, so the unit stays untouched.
    EXPECT_EQ(platform::format(&c, 0, u"abc"), 0u);
    EXPECT_EQ(c, u'#');
}

TEST(Utf16Text, ContainsAndUtf8) {
    EXPECT_TRUE(platform::textContains(u"XYZ M5524 rev", u"M5524"));
    EXPECT_FALSE(platform::textContains(u"m5521", u"M5521"));
    // The literal is split because a hex escape takes in every hex digit after it, and the "d"
    // would join \xa1.
    EXPECT_EQ(platform::toUtf8(u"R\u00e1dio \u20ac"),
              "R\xc3\xa1"
              "dio \xe2\x82\xac");
}

}  // namespace
