// The RDS block synchroniser: status words, error flags, search, lock, compaction, growth.
#include <fms_api.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <group_log.hpp>
#include <string>

#include "rds_stream.hpp"

namespace selvor::test {
namespace {

constexpr uint16_t kPi = 0x1234;
constexpr uint16_t kOtherPi = 0x5678;

class RdsSyncTest : public ::testing::Test {
  protected:
    void SetUp() override { allocation_hooks::reset(); }
    void TearDown() override { allocation_hooks::reset(); }
    RdsBlockSync sync;
};

Bytes withStatus(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    Bytes g = stationGroups(kPi, 1);
    g[2] = a;
    g[5] = b;
    g[8] = c;
    g[11] = d;
    return g;
}

TEST_F(RdsSyncTest, StatusBytesDecideAcceptanceAndErrorFlags) {
    struct Case {
        const char *name;
        uint8_t status[4];
        bool accepted;
        uint32_t flags;
    };
    constexpr uint8_t A = FMS_RDS_BLOCK_A, B = FMS_RDS_BLOCK_B, C = FMS_RDS_BLOCK_C,
                      D = FMS_RDS_BLOCK_D, E = FMS_RDS_BLOCK_ERROR;
    const Case cases[] = {
        {"clean", {A, B, C, D}, true, 0},
        {"B and D errored", {A, B | E, C, D | E}, true, RDS_BLOCK_B_ERRORED | RDS_BLOCK_D_ERRORED},
        {"A errored", {A | E, B, C, D}, true, RDS_BLOCK_A_ERRORED},
        {"C errored", {A, B, C | E, D}, true, RDS_BLOCK_C_ERRORED},
        {"all errored", {A | E, B | E, C | E, D | E}, true, 0x02020202},
        {"C' at the third position", {A, B, FMS_RDS_BLOCK_C_PRIME, D}, false, 0},
        {"0x30 in block A", {0x30, B, C, D}, false, 0},
        {"ids in the wrong order", {B, A, C, D}, false, 0},
        {"D id at C", {A, B, D, D}, false, 0},
        {"other high bits", {0xA0, B, C, D}, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes g = withStatus(c.status[0], c.status[1], c.status[2], c.status[3]);
        uint32_t flags = 0xDEADBEEF;
        EXPECT_EQ(RdsBlockSync::checkGroupStatus(g.data(), &flags), c.accepted);
        EXPECT_EQ(flags, c.accepted ? c.flags : 0xDEADBEEF) << "a rejection leaves flags alone";
    }
}

TEST_F(RdsSyncTest, BlockBytesAreBigEndian) {
    const Bytes stream = streamOf(
        {{0x1234, 0xABCD, 0x00FF, 0xFF00}, {0x1234, 0x0102, 0x0304, 0x0506}, {0x1234, 0, 0, 0}});
    const auto groups = feed(sync, stream);
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0], (Group{0x1234, 0xABCD, 0x00FF, 0xFF00}));
    EXPECT_EQ(groups[1], (Group{0x1234, 0x0102, 0x0304, 0x0506}));
}

TEST_F(RdsSyncTest, SameBlockAComparesWithTheNextGroup) {
    const Bytes same = concat({stationGroups(kPi, 1), Bytes{0x12, 0x34}});
    const Bytes differs = concat({stationGroups(kPi, 1), Bytes{0x12, 0x35}});
    EXPECT_TRUE(RdsBlockSync::sameBlockA(same.data()));
    EXPECT_FALSE(RdsBlockSync::sameBlockA(differs.data()));
}

// One case: chunks fed in order to a new synchroniser, and what comes out of each.
struct StreamCase {
    const char *name;
    // The four vectors run in parallel: groups, held and pi need one entry per chunk, because
    // StreamEdgeCases indexes them without a check.
    std::vector<Bytes> chunks;
    std::vector<std::vector<Group>> groups;  // per chunk
    std::vector<Bytes> held;                 // per chunk
    std::vector<uint32_t> pi;                // per chunk
};

Bytes garbage(size_t n, uint8_t seed) {
    // No status byte of the format ever appears, so no group can start inside.
    Bytes g(n);
    // Values run from 0x40 to 0x7F in steps of 7, wrapping: seed 2 gives 0x42, 0x49, 0x50. Bytes
    // 12 apart always differ, so block A never repeats one group later either.
    for (size_t i = 0; i < n; ++i) g[i] = static_cast<uint8_t>(0x40 + (seed + 7 * i) % 0x40);
    return g;
}

// Follows the numbering of stationGroups, so expected groups can be named by their number: n = 7
// gives 7, 0x107 and 0x207.
Group numbered(uint16_t pi, uint16_t n, uint32_t flags = 0) {
    return Group{pi, n, static_cast<uint16_t>(n + 0x100), static_cast<uint16_t>(n + 0x200), flags};
}

Bytes slice(const Bytes &b, size_t from, size_t to) {
    return Bytes(b.begin() + static_cast<ptrdiff_t>(from), b.begin() + static_cast<ptrdiff_t>(to));
}

std::vector<StreamCase> streamCases() {
    // Of its first 30 bytes, the search takes group 1, the lock takes group 2 from bytes 12 to 23,
    // and the last 6 stay held until 6 more complete group 3.
    const Bytes three = stationGroups(kPi, 3);
    const Bytes errored = streamOf({numbered(kPi, 1), numbered(kPi, 2, 0x00020002),
                                    numbered(kPi, 3, 0x02000000), numbered(kPi, 4)});
    const Bytes locked = stationGroups(kPi, 3);  // 36 bytes: search hit, then two by lock
    // Bytes 15 to 39 stay, the 25 that may still begin a hit once more arrive.
    const Bytes garbage40 = garbage(40, 1);
    // Exactly 26 is the edge: the one position is tested and fails, yet all bytes stay, where 27
    // would leave 25.
    const Bytes garbage26 = garbage(26, 2);
    const Bytes garbage20 = garbage(20, 3);
    // Its first 30 bytes hold no kPi group, so the lock ends; the search then needs 26 of them to
    // find group 10, the new lock yields 11 and 6 bytes remain.
    const Bytes other = stationGroups(kOtherPi, 3, 10);
    // Here the block A value equals kRdsNotSynchronised, so a hit never becomes a lock. 26 bytes
    // give group 1 and leave 14; 12 more make 26 and give group 2; 10 more make only 24 and give
    // nothing.
    const Bytes ffff = stationGroups(0xFFFF, 4);
    return {
        {"two groups and 6 bytes of a third, then the rest",
         {slice(three, 0, 30), slice(three, 30, 36)},
         {{numbered(kPi, 1), numbered(kPi, 2)}, {numbered(kPi, 3)}},
         {slice(three, 24, 30), {}},
         {kPi, kPi}},
        {"24 bytes: too short for the search",
         {slice(three, 0, 24)},
         {{}},
         {slice(three, 0, 24)},
         {kRdsNotSynchronised}},
        {"two garbage bytes in front are never output",
         {concat({Bytes{0x55, 0x66}, three})},
         {{numbered(kPi, 1), numbered(kPi, 2), numbered(kPi, 3)}},
         {{}},
         {kPi}},
        {"errored blocks are passed on with their flags",
         {errored},
         {{numbered(kPi, 1), numbered(kPi, 2, 0x00020002), numbered(kPi, 3, 0x02000000),
           numbered(kPi, 4)}},
         {{}},
         {kPi}},
        {"a group with C' (0x23) at the third place is not accepted while locked",
         {locked, concat({withStatus(FMS_RDS_BLOCK_A, FMS_RDS_BLOCK_B, FMS_RDS_BLOCK_C_PRIME,
                                     FMS_RDS_BLOCK_D),
                          stationGroups(kPi, 1, 9)})},
         {{numbered(kPi, 1), numbered(kPi, 2), numbered(kPi, 3)}, {numbered(kPi, 9)}},
         {{}, {}},
         {kPi, kPi}},
        {"40 garbage bytes while searching keep the last 25",
         {garbage40},
         {{}},
         {slice(garbage40, 15, 40)},
         {kRdsNotSynchronised}},
        {"26 garbage bytes while searching are all kept",
         {garbage26},
         {{}},
         {garbage26},
         {kRdsNotSynchronised}},
        {"locked, 20 bytes without a match stay and the lock holds",
         {locked, garbage20},
         {{numbered(kPi, 1), numbered(kPi, 2), numbered(kPi, 3)}, {}},
         {{}, garbage20},
         {kPi, kPi}},
        {"locked, garbage in front of a group is passed over",
         {locked, concat({garbage(5, 4), stationGroups(kPi, 1, 7)})},
         {{numbered(kPi, 1), numbered(kPi, 2), numbered(kPi, 3)}, {numbered(kPi, 7)}},
         {{}, {}},
         {kPi, kPi}},
        {"locked, 30 bytes of another station: lock lost and the search runs at once",
         {locked, slice(other, 0, 30)},
         {{numbered(kPi, 1), numbered(kPi, 2), numbered(kPi, 3)},
          {numbered(kOtherPi, 10), numbered(kOtherPi, 11)}},
         {{}, slice(other, 24, 30)},
         {kPi, kOtherPi}},
        {"locked, 30 garbage bytes: lock lost, nothing found, 25 kept",
         {locked, garbage(30, 5)},
         {{numbered(kPi, 1), numbered(kPi, 2), numbered(kPi, 3)}, {}},
         {{}, slice(garbage(30, 5), 5, 30)},
         {kPi, kRdsNotSynchronised}},
        {"block A 0xFFFF: each group needs 26 bytes of its own, none comes out twice",
         {slice(ffff, 0, 26), slice(ffff, 26, 38), slice(ffff, 38, 48)},
         {{numbered(0xFFFF, 1)}, {numbered(0xFFFF, 2)}, {}},
         {slice(ffff, 12, 26), slice(ffff, 24, 38), slice(ffff, 24, 48)},
         {0xFFFF, 0xFFFF, 0xFFFF}},
    };
}

TEST_F(RdsSyncTest, StreamEdgeCases) {
    for (const StreamCase &c : streamCases()) {
        SCOPED_TRACE(c.name);
        RdsBlockSync fresh;
        for (size_t i = 0; i < c.chunks.size(); ++i) {
            SCOPED_TRACE("chunk " + std::to_string(i));
            EXPECT_EQ(feed(fresh, c.chunks[i]), c.groups[i]);
            EXPECT_EQ(heldBytes(fresh), c.held[i]);
            EXPECT_EQ(fresh.pi(), c.pi[i]);
            EXPECT_EQ(fresh.capacity(), kRdsInitialCapacity);
        }
    }
}

TEST_F(RdsSyncTest, ChunkThatDoesNotFitGrowsTheBufferByExactlyWhatItNeeds) {
    const Bytes first = stationGroups(kPi, 3);
    ASSERT_EQ(feed(sync, slice(first, 0, 30)).size(), 2u);
    ASSERT_EQ(sync.held(), 6);
    // The rest of the third group, then 2040 more bytes of groups: 6 + 2046 > 2048.
    const Bytes rest = concat({slice(first, 30, 36), stationGroups(kPi, 170, 4)});
    ASSERT_EQ(rest.size(), 2046u);
    const auto groups = feed(sync, rest);
    EXPECT_EQ(sync.capacity(), 6 + 2046 + 16);
    ASSERT_EQ(groups.size(), 171u);
    EXPECT_EQ(groups.front(), numbered(kPi, 3)) << "the held bytes stayed in front";
    EXPECT_EQ(groups.back(), numbered(kPi, 173));
    // It never shrinks; a chunk that fits does not grow it again.
    feed(sync, stationGroups(kPi, 10, 200));
    EXPECT_EQ(sync.capacity(), 6 + 2046 + 16);
}

TEST_F(RdsSyncTest, GrowthFailureDropsTheChunkAndKeepsTheState) {
    const Bytes first = stationGroups(kPi, 3);
    ASSERT_EQ(feed(sync, slice(first, 0, 30)).size(), 2u);
    const Bytes before = heldBytes(sync);
    const uint32_t pi = sync.pi();
    const uint8_t *buffer = sync.heldBytes();

    allocation_hooks::failAfter(0, 1);
    EXPECT_TRUE(feed(sync, stationGroups(kPi, 200, 50)).empty());
    EXPECT_EQ(heldBytes(sync), before);
    EXPECT_EQ(sync.pi(), pi);
    EXPECT_EQ(sync.capacity(), kRdsInitialCapacity);
    EXPECT_EQ(sync.heldBytes(), buffer);

    // The stream goes on where it was: the held 6 bytes complete with the next chunk.
    EXPECT_EQ(feed(sync, slice(first, 30, 36)), std::vector<Group>{numbered(kPi, 3)});
}

TEST_F(RdsSyncTest, ResetForgetsHeldBytesAndTheLock) {
    const Bytes first = stationGroups(kPi, 3);
    ASSERT_EQ(feed(sync, slice(first, 0, 30)).size(), 2u);
    sync.reset();
    EXPECT_EQ(sync.held(), 0);
    EXPECT_EQ(sync.pi(), kRdsNotSynchronised);
    // The rest of the old group is now garbage, and 24 bytes of a new station are too few.
    EXPECT_TRUE(feed(sync, concat({slice(first, 30, 36), stationGroups(kOtherPi, 2)})).empty());
}

TEST_F(RdsSyncTest, EveryChunkingOfAStreamYieldsTheSameGroups) {
    const Bytes stream = concat({garbage(7, 9), stationGroups(kPi, 40)});
    for (size_t chunk : {1u, 2u, 11u, 12u, 13u, 25u, 26u, 27u, 100u, 600u}) {
        SCOPED_TRACE("chunk " + std::to_string(chunk));
        RdsBlockSync fresh;
        std::vector<Group> all;
        for (size_t at = 0; at < stream.size(); at += chunk) {
            const auto got = feed(fresh, slice(stream, at, std::min(stream.size(), at + chunk)));
            all.insert(all.end(), got.begin(), got.end());
        }
        // The last group waits for the first two bytes of a next one only while searching;
        // locked, all 40 come out.
        ASSERT_EQ(all.size(), 40u);
        for (uint16_t i = 0; i < 40; ++i) EXPECT_EQ(all[i], numbered(kPi, i + 1));
    }
}

// Real receptions, encoded the way the stack delivers them, come back group for group.
TEST_F(RdsSyncTest, RealCapturesComeBackGroupForGroup) {
    const std::filesystem::path dir(FM_CAPTURE_DIR);
    if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "no captures at " << dir;
    int files = 0;
    for (const auto &entry : std::filesystem::directory_iterator(dir)) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".spy" && ext != ".rds") continue;
        SCOPED_TRACE(entry.path().filename().string());
        std::string error;
        auto log = rdslog::readGroupLog(entry.path().string(), &error);
        ASSERT_TRUE(log.has_value()) << error;
        // One station at a time: a frequency change resets the synchroniser, and groups of
        // another PI (corrupted receptions) are not this station's.
        std::vector<Group> sent;
        Bytes stream;
        uint16_t pi = 0;
        for (const auto &g : log->groups) {
            if (!g.complete()) continue;
            if (sent.empty()) pi = g.blocks[0];
            if (g.blocks[0] != pi) continue;
            sent.push_back(Group{g.blocks[0], g.blocks[1], g.blocks[2], g.blocks[3]});
            appendGroup(stream, sent.back());
        }
        if (sent.size() < 3 || pi == 0xFFFF) continue;
        RdsBlockSync fresh;
        std::vector<Group> got;
        for (size_t at = 0, n = 1; at < stream.size(); at += n, n = n % 97 + 5) {
            const auto part = feed(fresh, slice(stream, at, std::min(stream.size(), at + n)));
            got.insert(got.end(), part.begin(), part.end());
        }
        EXPECT_EQ(got, sent);
        ++files;
    }
    EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace selvor::test
