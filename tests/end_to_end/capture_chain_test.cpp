// Real receptions played through the whole chain: each capture's complete groups become the
// stack's raw byte stream, with some blocks flagged as errored, a little garbage between
// groups and random chunk boundaries; what tavrin decodes must match the station.
#include <gmock/gmock.h>

#include <atomic>
#include <filesystem>
#include <group_log.hpp>
#include <map>
#include <set>
#include <thread>

#include "rds_stream.hpp"

namespace end_to_end {
namespace {

namespace fs = std::filesystem;

// What the captures' own reports state about three of the stations.
const std::map<std::string, std::u16string> kStatedPs = {
    {"CZ_232D", u"R-VLTAVA"}, {"CZ_2205", u"RADIO F1"}, {"CZ_210E", u"Radio Z "}};

std::vector<fs::path> captureFiles() {
    std::vector<fs::path> files;
    if (!fs::is_directory(FM_CAPTURE_DIR)) return files;
    for (const auto &entry : fs::directory_iterator(FM_CAPTURE_DIR)) {
        auto ext = entry.path().extension();
        if (ext == ".spy" || ext == ".rds") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<uint8_t> rawStream(const rdslog::GroupLog &log, std::mt19937 &random) {
    std::vector<uint8_t> stream;
    std::uniform_int_distribution<int> percent(0, 99);
    for (const auto &g : log.groups) {
        if (!g.complete()) continue;
        unsigned errored = 0;
        for (unsigned k = 1; k < 4; ++k)
            if (percent(random) < 3) errored |= 1u << k;
        appendGroup(stream, {g.blocks[0], g.blocks[1], g.blocks[2], g.blocks[3]}, errored);
        if (percent(random) == 0) stream.push_back(static_cast<uint8_t>(random()));
    }
    return stream;
}

std::vector<size_t> randomChunkSizes(std::mt19937 &random) {
    std::uniform_int_distribution<size_t> size(1, 97);
    std::vector<size_t> sizes(64);
    for (auto &s : sizes) s = size(random);
    return sizes;
}

TEST_F(ChainTest, CapturesDecodeToTheirStations) {
    auto files = captureFiles();
    if (files.empty()) GTEST_SKIP() << "no captures at " << FM_CAPTURE_DIR;

    std::atomic<size_t> decodedGroups{0};
    platform::hooks::setDebugSink([&](const char16_t *text) {
        if (std::u16string_view(text).substr(0, 10) == u"GroupType=") ++decodedGroups;
    });
    open();
    std::mt19937 random(20261222);
    uint32_t frequency = 87500;
    for (const auto &file : files) {
        const std::string name = file.filename().string();
        SCOPED_TRACE(name);
        std::string error;
        auto log = rdslog::readGroupLog(file.string(), &error);
        ASSERT_TRUE(log) << error;
        // A new station: selvor forgets the old stream, tavrin the per-station counters.
        frequency += 100;
        deliverFrequency(frequency);
        Callbacks::clear();
        RdsRegisterCallback(&Callbacks::record);

        deliver(chunk(rawStream(*log, random), randomChunkSizes(random)));
        // The pump has finished once the count of decoded groups stops moving.
        size_t seen = decodedGroups.load();
        for (int quiet = 0; quiet < 30;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            size_t now = decodedGroups.load();
            quiet = now == seen ? quiet + 1 : 0;
            seen = now;
        }

        const uint16_t pi = static_cast<uint16_t>(std::stoul(name.substr(3, 4), nullptr, 16));
        int32_t country, area, reference, traffic, pty, ms;
        RdsGetPI(&country, &area, &reference, &traffic, &pty, &ms);
        EXPECT_EQ((country << 12) | (area << 8) | reference, pi);

        auto stated = kStatedPs.find(name.substr(0, 7));
        if (stated != kStatedPs.end()) {
            std::set<std::u16string> completedNames;
            for (const auto &r : Callbacks::taken())
                if (r.code == RdsCbPsName) completedNames.insert(r.ps);
            EXPECT_TRUE(completedNames.count(stated->second) == 1)
                << "the stated name never completed a cycle";
        }
    }
}

}  // namespace
}  // namespace end_to_end
