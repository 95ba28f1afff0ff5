// The source setting: each form, its options, and the reasons a setting is refused.
#include "source_setting.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace fmsdr;

// A setting as the user types it and the value it must parse to. The type of the expected value
// names the form, so a text taken for the wrong form fails the comparison too.
struct Accepted {
    const char *text;
    SourceSetting expected;
};

// Gains are kept in tenths, so 29.7 becomes 297 and 40 becomes 400. The port is what follows the
// last colon, which lets ::1:1234 split into the host ::1 and the port 1234. The two raw cases
// show that the order of the options is free.
TEST(SourceSetting, ParsesEveryForm) {
    const std::vector<Accepted> cases = {
        {"rtlsdr", DongleSetting{}},
        {"rtlsdr:2", DongleSetting{2, {}, 0}},
        {"rtlsdr:1,gain=29.7,ppm=-12", DongleSetting{1, {false, 297}, -12}},
        {"rtlsdr,gain=auto,ppm=55", DongleSetting{0, {true, 0}, 55}},
        {"rtl_tcp:127.0.0.1:1234", RtlTcpSetting{"127.0.0.1", 1234, {}, 0}},
        {"rtl_tcp:radio.local:7373,gain=40", RtlTcpSetting{"radio.local", 7373, {false, 400}, 0}},
        {"rtl_tcp:::1:1234", RtlTcpSetting{"::1", 1234, {}, 0}},
        {"/data/band.sigmf-meta", SigmfSetting{"/data/band.sigmf-meta"}},
        {"raw:cap.cu8,rate=2400000,centre=98000000", RawSetting{"cap.cu8", 2400000, 98000000}},
        {"raw:cap.cu8,centre=98000000,rate=1024000", RawSetting{"cap.cu8", 1024000, 98000000}},
    };
    for (const Accepted &c : cases) {
        std::string error;
        const auto parsed = parseSourceSetting(c.text, &error);
        // Stops here on a refusal, since the next line reads the parsed value.
        ASSERT_TRUE(parsed.has_value()) << c.text << ": " << error;
        EXPECT_EQ(*parsed, c.expected) << c.text;
    }
}

// A setting with one fault and the words that must name it to the user.
struct Refused {
    const char *text;
    const char *reason;  // a part of the message
};

// Port 0 and port 70000 lie just outside and well outside the range of a port. An option of
// another form is refused as well: raw takes no gain, so it counts as unknown there.
TEST(SourceSetting, RefusesWithTheReason) {
    const std::vector<Refused> cases = {
        {"", "not a source"},
        {"/dev/radio0", "not a source"},
        {"rtlsdr:x", "bad dongle index"},
        {"rtlsdrx", "after rtlsdr"},
        {"rtlsdr,gian=3", "unknown option \"gian=3\""},
        {"rtlsdr,gain=loud", "bad gain"},
        {"rtlsdr,ppm=5000", "bad ppm"},
        {"rtl_tcp:127.0.0.1", "HOST:PORT"},
        {"rtl_tcp:127.0.0.1:0", "bad port"},
        {"rtl_tcp:127.0.0.1:70000", "bad port"},
        {"raw:cap.cu8,rate=2400000", "raw needs centre=HZ"},
        {"raw:cap.cu8,centre=98000000", "raw needs rate=R"},
        {"raw:,rate=1,centre=1", "raw needs a file"},
        {"raw:cap.cu8,rate=2.4M,centre=98000000", "bad rate"},
        {"raw:cap.cu8,rate=2400000,centre=98000000,gain=3", "unknown option"},
    };
    for (const Refused &c : cases) {
        std::string error;
        // A refusal has two halves: no value comes back, and the error text is filled in.
        EXPECT_FALSE(parseSourceSetting(c.text, &error).has_value()) << c.text;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << ": " << error;
    }
}

}  // namespace
