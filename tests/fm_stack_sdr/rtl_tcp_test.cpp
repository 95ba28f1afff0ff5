// The rtl_tcp client against a fake server: the greeting read, the commands that set the
// dongle up and retune it, the I/Q received, and the reasons a connection is refused.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fake_rtl_tcp_server.hpp"
#include "rtl_tcp_source.hpp"
#include "source_choice.hpp"

namespace {

using fmsdr::RtlTcpCommand;
using fmsdr::RtlTcpSetting;
using fmsdr::RtlTcpSource;
using fmsdr_test::FakeRtlTcpServer;

// The limit for opening a connection and for the fake server to see a command. It is generous
// because a local server answers at once, and only a failing test uses it up.
constexpr auto kWait = std::chrono::seconds(5);

// The server records plain bytes, so commands are turned into bytes before they are compared.
uint8_t code(RtlTcpCommand c) {
    return static_cast<uint8_t>(c);
}

// A setting that differs from the defaults in each option: automatic gain off, a gain of 29.7 in
// tenths, and a correction of -7. A command left out or sent with a default value then shows.
RtlTcpSetting settingFor(const FakeRtlTcpServer &server) {
    return {"127.0.0.1", server.port(), {false, 297}, -7};
}

// The tuner type is set on the server and read back from the source, which shows that the greeting
// was parsed and not just skipped.
TEST(RtlTcp, ReadsTheGreetingAndSetsTheDongleUp) {
    FakeRtlTcpServer server({}, 0, /*tunerType=*/5);
    std::string error;
    auto source = RtlTcpSource::open(settingFor(server), 1024000, 87750000, kWait, &error);
    ASSERT_TRUE(source) << error;
    EXPECT_EQ(source->tunerType(), 5u);
    uint32_t value = 0;
    // The centre is the last command of the setup, so once it has arrived the others have too and
    // the list read below is complete.
    ASSERT_TRUE(server.waitForCommand(code(RtlTcpCommand::CentreFrequency), &value));
    // Every setting, in the order sent; the centre last.
    const std::vector<fmsdr_test::ReceivedCommand> sent = server.commands();
    std::vector<std::pair<uint8_t, uint32_t>> got;
    for (const auto &c : sent) got.emplace_back(c.code, c.value);
    // The protocol carries unsigned 32-bit values, so the correction of -7 travels as its two's
    // complement, 0xFFFFFFF9.
    const std::vector<std::pair<uint8_t, uint32_t>> expected = {
        {code(RtlTcpCommand::SampleRate), 1024000},
        {code(RtlTcpCommand::FrequencyCorrection), static_cast<uint32_t>(-7)},
        {code(RtlTcpCommand::GainMode), 1},
        {code(RtlTcpCommand::Gain), 297},
        {code(RtlTcpCommand::AgcMode), 0},
        {code(RtlTcpCommand::CentreFrequency), 87750000},
    };
    EXPECT_EQ(got, expected);

    // The setup has already sent a centre frequency. Waiting from this count on makes sure that
    // the command found is the one from retune.
    const size_t before = server.commands().size();
    ASSERT_TRUE(source->retune(99750000, &error)) << error;
    ASSERT_TRUE(server.waitForCommand(code(RtlTcpCommand::CentreFrequency), &value, before));
    EXPECT_EQ(value, 99750000u);
    EXPECT_EQ(source->centreHz(), 99750000u);
}

TEST(RtlTcp, AutomaticGainSendsNoGainValue) {
    FakeRtlTcpServer server({}, 0);
    std::string error;
    auto source =
        RtlTcpSource::open({"127.0.0.1", server.port(), {}, 0}, 1024000, 88000000, kWait, &error);
    ASSERT_TRUE(source) << error;
    ASSERT_TRUE(server.waitForCommand(code(RtlTcpCommand::CentreFrequency), nullptr));
    // Neither of the two gain modes, so a value that was not filled in cannot pass for the
    // expected 0.
    uint32_t mode = 9;
    ASSERT_TRUE(server.waitForCommand(code(RtlTcpCommand::GainMode), &mode));
    EXPECT_EQ(mode, 0u);
    // The centre command has been seen by now and it follows the gain in the setup order, so a
    // gain value would already be in the list.
    for (const auto &c : server.commands()) EXPECT_NE(c.code, code(RtlTcpCommand::Gain));
}

TEST(RtlTcp, ReceivesTheStreamedSamples) {
    // A ramp of I/Q bytes, streamed in a loop at 200 kB/s.
    std::vector<uint8_t> iq(512);
    for (size_t i = 0; i < iq.size(); ++i) iq[i] = static_cast<uint8_t>(i);
    FakeRtlTcpServer server(iq, 200000);
    std::string error;
    auto source = RtlTcpSource::open(settingFor(server), 1024000, 88000000, kWait, &error);
    ASSERT_TRUE(source) << error;
    std::vector<std::complex<float>> got;
    std::vector<std::complex<float>> buffer(300);
    // A read may return less than the buffer holds, and the last one may go beyond 600. At two
    // bytes a sample the server sends 100000 samples a second, so this takes about 6 ms.
    while (got.size() < 600) {
        const size_t n = source->read(buffer, std::chrono::seconds(2), &error);
        ASSERT_TRUE(error.empty()) << error;
        ASSERT_GT(n, 0u) << "no samples from the server";
        got.insert(got.end(), buffer.begin(), buffer.begin() + static_cast<long>(n));
    }
    for (size_t i = 0; i < got.size(); ++i) {
        const uint8_t i8 = iq[(2 * i) % iq.size()];
        const uint8_t q8 = iq[(2 * i + 1) % iq.size()];
        ASSERT_FLOAT_EQ(got[i].real(), (i8 - 127.5f) / 127.5f) << i;
        ASSERT_FLOAT_EQ(got[i].imag(), (q8 - 127.5f) / 127.5f) << i;
    }
}

TEST(RtlTcp, RefusesAPortOrHostWithoutAServer) {
    // A port with nobody listening: take one and let it go.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed port asks the system to pick a free one, and getsockname then tells which. The
    // socket is bound but never listens.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    ASSERT_EQ(::getsockname(s, reinterpret_cast<sockaddr *>(&a), &len), 0);
    const uint16_t port = ntohs(a.sin_port);
    ::close(s);
    std::string error;
    const std::string setting = "rtl_tcp:127.0.0.1:" + std::to_string(port);
    EXPECT_FALSE(fmsdr::openSource(setting, fmsdr::Pace::RealTime, &error));
    // The whole message is compared, so the setting, the system's reason and the hint must all be
    // there.
    EXPECT_EQ(error, "cannot use " + setting +
                         ": cannot connect: Connection refused (is rtl_tcp running there?)");

    EXPECT_FALSE(
        fmsdr::openSource("rtl_tcp:no-such-host.invalid:1234", fmsdr::Pace::RealTime, &error));
    // Names under .invalid are reserved and never resolve, so the lookup fails on any network.
    EXPECT_NE(error.find("cannot find the host no-such-host.invalid"), std::string::npos) << error;
}

}  // namespace
