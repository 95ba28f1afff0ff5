// RDS from the device: its records as the stack's bytes, case by case, then a capture played
// by the fake device through the stack, byte for byte, and the old station's records that a
// retune leaves in the device's buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <group_log.hpp>

#include "rds_records.hpp"
#include "v4l2_fixture.hpp"

namespace {

using fmv4l2_test::capture;
using fmv4l2_test::V4l2StackTest;

constexpr uint8_t kErrored = FMS_RDS_BLOCK_ERROR;

TEST(V4l2RdsRecords, EachRecordBecomesOneBlockOfTheStream) {
    struct Case {
        const char *what;
        uint8_t block;
        std::vector<uint8_t> bytes;  // for data 0x12 0x34
    } cases[] = {
        {"A", V4L2_RDS_BLOCK_A, {0x12, 0x34, FMS_RDS_BLOCK_A}},
        {"B", V4L2_RDS_BLOCK_B, {0x12, 0x34, FMS_RDS_BLOCK_B}},
        {"C", V4L2_RDS_BLOCK_C, {0x12, 0x34, FMS_RDS_BLOCK_C}},
        {"C' is sent as C", V4L2_RDS_BLOCK_C_ALT, {0x12, 0x34, FMS_RDS_BLOCK_C}},
        {"D", V4L2_RDS_BLOCK_D, {0x12, 0x34, FMS_RDS_BLOCK_D}},
        {"corrected is good",
         V4L2_RDS_BLOCK_B | V4L2_RDS_BLOCK_CORRECTED,
         {0x12, 0x34, FMS_RDS_BLOCK_B}},
        {"uncorrectable",
         V4L2_RDS_BLOCK_D | V4L2_RDS_BLOCK_ERROR,
         {0x12, 0x34, FMS_RDS_BLOCK_D | kErrored}},
        {"uncorrectable C'",
         V4L2_RDS_BLOCK_C_ALT | V4L2_RDS_BLOCK_ERROR,
         {0x12, 0x34, FMS_RDS_BLOCK_C | kErrored}},
        {"both flags: errored",
         V4L2_RDS_BLOCK_A | V4L2_RDS_BLOCK_ERROR | V4L2_RDS_BLOCK_CORRECTED,
         {0x12, 0x34, FMS_RDS_BLOCK_A | kErrored}},
        {"invalid: left out", V4L2_RDS_BLOCK_INVALID | V4L2_RDS_BLOCK_ERROR, {}},
        {"unused number 5: left out", 5, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const v4l2_rds_data record{0x34, 0x12, c.block};
        std::vector<uint8_t> out = {0xEE};  // appended to
        EXPECT_EQ(fmv4l2::appendStackBytes(&record, 1, &out), c.bytes.empty() ? 0u : 1u);
        std::vector<uint8_t> expected = {0xEE};
        expected.insert(expected.end(), c.bytes.begin(), c.bytes.end());
        EXPECT_EQ(out, expected);
    }
}

// The stream the capture stands for: its groups in order, over and over, a block not
// received flagged as errored.
std::vector<uint8_t> captureStream(const rdslog::GroupLog &log, size_t rounds) {
    static constexpr uint8_t kNames[4] = {FMS_RDS_BLOCK_A, FMS_RDS_BLOCK_B, FMS_RDS_BLOCK_C,
                                          FMS_RDS_BLOCK_D};
    std::vector<uint8_t> out;
    for (size_t r = 0; r < rounds; ++r) {
        for (const rdslog::LoggedGroup &g : log.groups) {
            for (int k = 0; k < 4; ++k) {
                out.push_back(static_cast<uint8_t>(g.blocks[k] >> 8));
                out.push_back(static_cast<uint8_t>(g.blocks[k] & 0xFF));
                out.push_back(kNames[k] | ((g.missing >> k) & 1 ? kErrored : 0));
            }
        }
    }
    return out;
}

// The bytes the stack owes for the records the device handed out, as the stream format
// defines them.
std::vector<uint8_t> bytesFor(const std::vector<v4l2_rds_data> &records) {
    std::vector<uint8_t> out;
    for (const v4l2_rds_data &r : records) {
        uint8_t status = 0;
        switch (r.block & V4L2_RDS_BLOCK_MSK) {
            case V4L2_RDS_BLOCK_A:
                status = FMS_RDS_BLOCK_A;
                break;
            case V4L2_RDS_BLOCK_B:
                status = FMS_RDS_BLOCK_B;
                break;
            case V4L2_RDS_BLOCK_C:
            case V4L2_RDS_BLOCK_C_ALT:
                status = FMS_RDS_BLOCK_C;
                break;
            case V4L2_RDS_BLOCK_D:
                status = FMS_RDS_BLOCK_D;
                break;
            default:
                continue;  // no place in a group: left out
        }
        if ((r.block & V4L2_RDS_BLOCK_ERROR) != 0) status |= kErrored;
        out.insert(out.end(), {r.msb, r.lsb, status});
    }
    return out;
}

// Real air through the device: KUFX lost blocks (flagged errored), SR P2 sends version-B
// groups (whose C' the device reports and the stack sends as C); every fifth block comes
// flagged as corrected, which counts as good. Where the device loses a block's place (an
// invalid record), the rest still arrive block by block.
TEST_F(V4l2StackTest, CapturedRecordsBecomeExactlyTheStreamBytes) {
    struct Case {
        const char *file;
        const char *device;
        bool lostBlocks;  // errored blocks in the stream
        bool versionB;
        bool invalid;  // invalid records, left out of the stream
    } cases[] = {
        {"US_4569_KUFX_2020-08-19_20-45-06.spy", "corrected_every 5\n", true, false, false},
        {"SE_EC02_2020-08-21_16-54-31.spy", "corrected_every 5\n", false, true, false},
        {"CZ_2205_Radio-F1_2020-08-21_17-36-12.spy", "corrected_every 5\ninvalid_every 11\n", false,
         false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = capture(c.file);
        if (path.empty()) GTEST_SKIP() << "no captures at " << FM_CAPTURE_DIR;
        std::string error;
        const auto log = rdslog::readGroupLog(path, &error);
        ASSERT_TRUE(log) << error;
        open("rds_speed 100\n" + std::string(c.device) + "station 95000 39321 stereo " + path +
             "\n");
        tuneTo(95000);
        const size_t at = statusCount();
        ASSERT_EQ(fm().FM_SetRDS(handle_, 1), FMS_PENDING);
        answer(FMS_CMD_SET_RDS, at);
        const size_t wanted = 3 * 4 * 300;  // 300 groups' worth
        ASSERT_TRUE(client().waitFor([&] { return client().rdsBytes.size() >= wanted; }));
        close();
        std::vector<uint8_t> got = client().locked([] { return client().rdsBytes; });
        const std::vector<v4l2_rds_data> records = fakeradio::lastDeviceRecords();

        // Every record the device handed out, one block each, in order: all but those read
        // away before as the old frequency's, and those of a last read that the close
        // overtook (at most one read of 64 records).
        ASSERT_EQ(got.size() % 3, 0u);
        const std::vector<uint8_t> owed = bytesFor(records);
        const auto start = std::search(owed.begin(), owed.end(), got.begin(), got.end());
        ASSERT_NE(start, owed.end());
        EXPECT_LE(owed.end() - (start + static_cast<std::ptrdiff_t>(got.size())), 3 * 64);
        size_t errored = 0;
        for (size_t i = 2; i < got.size(); i += 3) {
            errored += (got[i] & kErrored) != 0 ? 1 : 0;
            EXPECT_NE(got[i] & ~kErrored, FMS_RDS_BLOCK_C_PRIME);
        }
        EXPECT_EQ(errored > 0, c.lostBlocks);
        size_t corrected = 0, cPrime = 0, invalid = 0;
        for (const v4l2_rds_data &r : records) {
            corrected += (r.block & V4L2_RDS_BLOCK_CORRECTED) != 0 ? 1 : 0;
            cPrime += (r.block & V4L2_RDS_BLOCK_MSK) == V4L2_RDS_BLOCK_C_ALT ? 1 : 0;
            invalid += (r.block & V4L2_RDS_BLOCK_MSK) == V4L2_RDS_BLOCK_INVALID ? 1 : 0;
        }
        EXPECT_GT(corrected, 0u);
        EXPECT_EQ(cPrime > 0, c.versionB);
        EXPECT_EQ(invalid > 0, c.invalid);
        if (c.invalid) continue;
        // And the blocks are the capture's own: from some block of it on, exactly.
        got.resize(std::min(got.size(), 3 * 4 * log->groups.size()));
        const std::vector<uint8_t> stream = captureStream(*log, 3);
        bool found = false;
        for (size_t offset = 0; offset + got.size() <= stream.size() && !found; offset += 3)
            found = std::equal(got.begin(), got.end(), stream.begin() + offset);
        EXPECT_TRUE(found);
        client().reset();
    }
}

// Records of the old station that wait in the device's buffer at a retune never reach the
// client after the tune's answer.
TEST_F(V4l2StackTest, ARetuneDropsTheOldStationsBufferedRecords) {
    const std::string vltava = capture("CZ_232D_CRo-Vltava_2020-08-21_17-28-18.spy");
    const std::string f1 = capture("CZ_2205_Radio-F1_2020-08-21_17-36-12.spy");
    if (vltava.empty() || f1.empty()) GTEST_SKIP() << "no captures at " << FM_CAPTURE_DIR;
    open("rds_speed 50\nstation 95000 39321 stereo " + vltava + "\nstation 98000 39321 stereo " +
         f1 + "\n");
    tuneTo(95000);
    ASSERT_EQ(fm().FM_SetRDS(handle_, 1), FMS_PENDING);
    ASSERT_TRUE(client().waitFor([] { return client().rdsBytes.size() >= 3 * 4 * 20; }));
    // RDS off: the device goes on filling its buffer with Vltava's records.
    ASSERT_EQ(fm().FM_SetRDS(handle_, 0), FMS_PENDING);
    ASSERT_TRUE(waitForDevice([](const fakeradio::Snapshot &d) { return d.buffered >= 200; }));
    tuneTo(98000);
    const size_t mark = client().locked([] { return client().rdsBytes.size(); });
    ASSERT_EQ(fm().FM_SetRDS(handle_, 1), FMS_PENDING);
    ASSERT_TRUE(client().waitFor([&] { return client().rdsBytes.size() >= mark + 3 * 4 * 100; }));
    const std::vector<uint8_t> got = client().locked([] { return client().rdsBytes; });
    size_t blocksA = 0;
    for (size_t i = mark; i + 2 < got.size(); i += 3) {
        if (got[i + 2] != FMS_RDS_BLOCK_A) continue;
        ++blocksA;
        EXPECT_EQ((got[i] << 8) | got[i + 1], 0x2205) << "at byte " << i;
    }
    EXPECT_GE(blocksA, 90u);
}

// A driver that hands out one record per read, and a burst of 200 blocks: they reach the
// client in fewer events, whole blocks each, the same bytes in the same order. A lone block
// after it still arrives, in an event of its own, without waiting for more.
TEST_F(V4l2StackTest, RdsBlocksGatherIntoFewerEventsAndALoneBlockStillArrives) {
    const std::string path = capture("SE_EC02_2020-08-21_16-54-31.spy");
    if (path.empty()) GTEST_SKIP() << "no captures at " << FM_CAPTURE_DIR;
    open("rds_speed 0\nread_max 1\nstation 95000 39321 stereo " + path + "\n");
    size_t at = statusCount();
    ASSERT_EQ(fm().FM_SetRDS(handle_, 1), FMS_PENDING);
    answer(FMS_CMD_SET_RDS, at);
    tuneTo(95000);
    // Blocks that come before the reader has seen the retune are read away as the old
    // station's: send until some arrive.
    bool flowing = false;
    for (int i = 0; i < 20 && !flowing; ++i) {
        fakeradio::sendRds(4);
        flowing = client().waitFor([] { return !client().rdsBytes.empty(); }, 1);
    }
    ASSERT_TRUE(flowing);
    // Then every block sent, but those read away, which are the oldest.
    ASSERT_TRUE(waitForDevice([](const fakeradio::Snapshot &d) { return d.buffered == 0; }));
    const size_t records = fakeradio::lastDeviceRecords().size();
    const std::vector<uint8_t> owed = bytesFor(fakeradio::lastDeviceRecords());
    ASSERT_TRUE(client().waitFor([&] {
        const std::vector<uint8_t> &got = client().rdsBytes;
        return got.size() <= owed.size() && std::equal(got.rbegin(), got.rend(), owed.rbegin());
    }));
    const size_t bytesMark = client().locked([] { return client().rdsBytes.size(); });
    const size_t eventsMark = client().locked([] { return client().chunkSizes.size(); });

    constexpr size_t kBurst = 200;
    fakeradio::sendRds(kBurst);
    ASSERT_TRUE(
        client().waitFor([&] { return client().rdsBytes.size() >= bytesMark + 3 * kBurst; }));
    std::vector<v4l2_rds_data> sent = fakeradio::lastDeviceRecords();
    ASSERT_EQ(sent.size(), records + kBurst);
    sent.erase(sent.begin(), sent.begin() + static_cast<std::ptrdiff_t>(records));
    std::vector<uint8_t> got = client().locked([] { return client().rdsBytes; });
    std::vector<size_t> sizes = client().locked([] { return client().chunkSizes; });
    EXPECT_EQ(std::vector<uint8_t>(got.begin() + static_cast<std::ptrdiff_t>(bytesMark), got.end()),
              bytesFor(sent));
    const size_t events = sizes.size() - eventsMark;
    EXPECT_LE(events, kBurst / 2) << "one event per block or nearly";
    for (const size_t n : sizes) EXPECT_EQ(n % 3, 0u);

    fakeradio::sendRds(1);
    ASSERT_TRUE(client().waitFor([&] { return client().rdsBytes.size() >= got.size() + 3; }));
    const std::vector<v4l2_rds_data> last = {fakeradio::lastDeviceRecords().back()};
    got = client().locked([] { return client().rdsBytes; });
    sizes = client().locked([] { return client().chunkSizes; });
    EXPECT_EQ(std::vector<uint8_t>(got.end() - 3, got.end()), bytesFor(last));
    EXPECT_EQ(sizes.back(), 3u);
}

}  // namespace
