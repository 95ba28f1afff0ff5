// Feeding groups to the pump's hook and reading the full view back through its exports.
#pragma once

#include <selvor.h>
#include <tavrin_extended.h>

#include <string>
#include <vector>

#include "decoder_fixture.hpp"
#include "rds_groups.hpp"
#include "station_events.hpp"

namespace rdstest {

// One group as the pump hands it over: to the handset decoder, then to the full one.
inline void feed(const Group &g, uint32_t errorFlags = 0) {
    const RdsGroupRecord record{sizeof(RdsGroupRecord), g[0], g[1], g[2], g[3], errorFlags};
    tavrin::onGroupBatch(&record, 1);
}

inline void feed(const std::vector<Group> &groups) {
    for (const Group &g : groups) feed(g);
}

using TextGetter = int32_t (*)(RdsChar *, uint32_t, RdsExTextInfo *);

inline std::u16string exText(TextGetter getter, RdsExTextInfo *info = nullptr) {
    char16_t buffer[RDSEX_TEXT_UNITS] = {};
    EXPECT_EQ(getter(buffer, RDSEX_TEXT_UNITS, info), 0);
    return buffer;
}

inline RdsExStation exStation() {
    RdsExStation s{};
    EXPECT_EQ(RdsExGetStation(&s), 0);
    return s;
}

inline RdsExAfList exAfList() {
    RdsExAfList list{};
    EXPECT_EQ(RdsExGetAlternativeFrequencies(&list), 0);
    return list;
}

inline std::vector<uint32_t> frequencies(const RdsExAfList &list) {
    return {list.kHz, list.kHz + list.count};
}

inline std::vector<uint8_t> flags(const RdsExAfList &list) {
    return {list.flags, list.flags + list.count};
}

// Group builders the handset's tests have no use for.

constexpr Group group0B(int segment, uint16_t chars, uint16_t pi = kTestPi) {
    Group g = group0A(segment, chars, {}, pi);
    g[1] = static_cast<uint16_t>(g[1] | groupCodeBits(0, 1));
    return g;
}

// Group 0A with two AF codes in block C and PS segment 0 "AF" in block D.
constexpr Group afPair(int first, int second) {
    Group g = group0A(0, chars2(u'A', u'F'));
    g[2] = static_cast<uint16_t>((first & 0xFF) << 8 | (second & 0xFF));
    return g;
}

inline Group textSegment2B(const char *text, int segment, int abFlag) {
    const char *p = text + 2 * segment;
    return anyGroup(2, 1, static_cast<uint16_t>((abFlag & 1) << 4 | (segment & 0xF)), kTestPi,
                    chars2(p[0], p[1]));
}

inline Group ptynSegment(const char *name, int segment, int abFlag) {
    const char *p = name + 4 * segment;
    return anyGroup(10, 0, static_cast<uint16_t>((abFlag & 1) << 4 | (segment & 1)),
                    chars2(p[0], p[1]), chars2(p[2], p[3]));
}

class FullViewTest : public DecoderTest {
  protected:
    void SetUp() override {
        DecoderTest::SetUp();
        tavrin::clearState();
    }
    void TearDown() override {
        tavrin::clearState();
        DecoderTest::TearDown();
    }
};

}  // namespace rdstest
