// A replayed log at its loop point: every other pass inverts the bit that starts a new
// radiotext and a new RT+ item when the log's ends agree on it; a log played once ends.
#include <gtest/gtest.h>

#include <filesystem>

#include "group_source.hpp"

namespace fmsim {
namespace {

RdsGroup group(uint16_t b, uint16_t c = 0, uint16_t d = 0) {
    RdsGroup g;
    g.blocks[0] = 0x1234, g.blocks[1] = b, g.blocks[2] = c, g.blocks[3] = d;
    return g;
}

std::vector<RdsGroup> passes(ReplayedGroups *source, size_t groups) {
    std::vector<RdsGroup> out;
    for (size_t i = 0; i < groups; ++i) out.push_back(source->next());
    return out;
}

TEST(ReplayLoop, EveryOtherPassStartsANewTextWhereTheEndsAgree) {
    // 2A flag A at both ends, an RT+ (11A, announced in 3A) toggle 0 at both ends; 0A untouched.
    const auto same = std::make_shared<const std::vector<RdsGroup>>(
        std::vector<RdsGroup>{group(0x2000), group(0x3000 | 22, 0, 0x4BD7), group(0xB000),
                              group(0x0010), group(0x2011), group(0x2001), group(0xB000)});
    ReplayedGroups source(same);
    const auto out = passes(&source, 3 * same->size());
    for (size_t i = 0; i < same->size(); ++i) {
        const uint16_t b = (*same)[i].blocks[1];
        const bool inverted = (b >> 12) == 2 || (b >> 11) == 22;
        EXPECT_EQ(out[i].blocks[1], b) << i;
        EXPECT_EQ(out[same->size() + i].blocks[1], inverted ? (b ^ 0x10) : b) << i;
        EXPECT_EQ(out[2 * same->size() + i].blocks[1], b) << i;
    }
    // Ends that differ already start a new text at the loop: nothing is inverted.
    const auto differ = std::make_shared<const std::vector<RdsGroup>>(
        std::vector<RdsGroup>{group(0x2000), group(0x2010)});
    ReplayedGroups plain(differ);
    const auto again = passes(&plain, 4);
    EXPECT_EQ(again[2].blocks[1], 0x2000);
    EXPECT_EQ(again[3].blocks[1], 0x2010);
}

TEST(ReplayLoop, ALogPlayedOnceEnds) {
    const auto log = std::make_shared<const std::vector<RdsGroup>>(
        std::vector<RdsGroup>{group(0x0000), group(0x0001)});
    ReplayedGroups once(log, false);
    EXPECT_FALSE(once.ended());
    once.next();
    once.next();
    EXPECT_TRUE(once.ended());
    ReplayedGroups looping(log);
    passes(&looping, 5);
    EXPECT_FALSE(looping.ended());
}

}  // namespace
}  // namespace fmsim
