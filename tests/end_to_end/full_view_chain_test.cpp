// Real receptions through the whole chain into the full view: the stack's raw byte stream,
// selvor's synchroniser and queue, tavrin's pump feeding both decoders, and the RdsEx
// getters of the shared library.
#include <gmock/gmock.h>
#include <tavrin_extended.h>

#include <algorithm>
#include <capture_facts.hpp>
#include <filesystem>
#include <group_log.hpp>
#include <string>
#include <vector>

#include "rds_stream.hpp"

namespace end_to_end {
namespace {

namespace fs = std::filesystem;

class FullViewChainTest : public ChainTest {
  protected:
    void SetUp() override {
        ChainTest::SetUp();
        open();
    }

    // Tunes to kHz and plays the capture's complete groups; returns once the full view shows
    // as many groups as were sent.
    bool play(const fs::path &file, uint32_t kHz) {
        std::string error;
        const auto log = rdslog::readGroupLog(file.string(), &error);
        EXPECT_TRUE(log) << error;
        if (!log) return false;
        deliverFrequency(kHz);
        std::vector<Group> groups;
        for (const rdslog::LoggedGroup &g : log->groups)
            if (g.complete())
                groups.push_back({g.blocks[0], g.blocks[1], g.blocks[2], g.blocks[3]});
        deliver(chunk(encode(groups), {61}));
        return waitFor([&] {
            RdsExStation station{};
            RdsExGetStation(&station);
            return station.groups == groups.size();
        });
    }

    std::optional<fs::path> capture(const char *prefix) {
        for (const fs::path &f : captures::captureFiles(FM_CAPTURE_DIR))
            if (f.filename().string().rfind(prefix, 0) == 0) return f;
        return std::nullopt;
    }
};

// Values of the RDS Spy reports of the two sessions: AF method A, PTY, ECC, PS; Vltava's EON.
TEST_F(FullViewChainTest, CzechReceptionsThroughThePump) {
    struct Case {
        const char *prefix;
        uint32_t kHz;
        std::vector<uint32_t> af;
        int32_t pty, ecc;
        std::u16string ps;
        const char *iso;
    };
    const Case cases[] = {
        {"CZ_232D_", 88400, {90400, 96100, 99200, 102700, 105900}, 14, -1, u"R-VLTAVA", ""},
        {"CZ_2205_",
         93400,
         {93400, 93500, 93800, 94100, 94900, 97400, 98400, 102500, 103800, 104100, 104300, 104500,
          106200},
         10,
         0xE2,
         u"RADIO F1",
         "CZ"},
    };
    int played = 0;
    for (const Case &c : cases) {
        const std::optional<fs::path> file = capture(c.prefix);
        if (!file) continue;
        ++played;
        SCOPED_TRACE(c.prefix);
        ASSERT_TRUE(play(*file, c.kHz));
        EXPECT_EQ(RdsGetFrequency(), static_cast<int32_t>(c.kHz));
        RdsExAfList af{};
        ASSERT_EQ(RdsExGetAlternativeFrequencies(&af), 0);
        std::vector<uint32_t> got(af.kHz, af.kHz + af.count);
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.af);
        EXPECT_EQ(af.method, RDSEX_AF_METHOD_A);
        RdsExStation station{};
        ASSERT_EQ(RdsExGetStation(&station), 0);
        EXPECT_EQ(station.programType, c.pty);
        RdsExCountry country{};
        ASSERT_EQ(RdsExGetCountry(&country), 0);
        EXPECT_EQ(country.ecc, c.ecc);
        EXPECT_STREQ(country.iso, c.iso);
        char16_t ps[RDSEX_PS_UNITS] = {};
        ASSERT_EQ(RdsExGetCompleteProgramServiceName(ps, RDSEX_PS_UNITS, nullptr), 0);
        EXPECT_EQ(std::u16string(ps), c.ps);
    }
    if (played == 0) GTEST_SKIP() << "captures absent";
}

TEST_F(FullViewChainTest, VltavaOtherNetworkThroughThePump) {
    const std::optional<fs::path> file = capture("CZ_232D_");
    if (!file) GTEST_SKIP() << "CZ_232D capture absent";
    ASSERT_TRUE(play(*file, 88400));
    RdsExOtherNetwork networks[RDSEX_EON_CAPACITY];
    uint32_t count = 0;
    ASSERT_EQ(RdsExGetOtherNetworks(networks, RDSEX_EON_CAPACITY, &count), 0);
    const auto zurnal = std::find_if(networks, networks + count,
                                     [](const RdsExOtherNetwork &n) { return n.pi == 0x232F; });
    ASSERT_NE(zurnal, networks + count);
    EXPECT_EQ(std::u16string(zurnal->ps), u"R-ZURNAL");
}

}  // namespace
}  // namespace end_to_end
