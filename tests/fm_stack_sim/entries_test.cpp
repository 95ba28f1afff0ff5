// The simulated stack through its exported entries: power, tuning, seeking, the get
// statuses, the RDS byte stream, calls from inside the callback, shutdown and faults.
#include <fms_api.h>
#include <gtest/gtest.h>

#include <environment.hpp>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "stack_client.hpp"

namespace {

using fmsim_test::StackClient;
using fmsim_test::StatusRecord;

// Marks that no session is open. TearDown destroys the session unless the handle has this value,
// so a test that destroys it itself must set the handle back.
constexpr uint32_t kHandleNone = 0;
// Added to a block's status byte when the block is damaged. It has to be masked off before the
// byte is compared with the block letters.
constexpr uint8_t kErroredBit = FMS_RDS_BLOCK_ERROR;
// The status byte expected at each place in a group, indexed by the block's position from 0 to 3.
constexpr uint8_t kStatusBytes[4] = {FMS_RDS_BLOCK_A, FMS_RDS_BLOCK_B, FMS_RDS_BLOCK_C,
                                     FMS_RDS_BLOCK_D};
// The search level most seek cases use. It lies between the station at 107.8 MHz, with a strength
// of 22, and the stronger ones.
constexpr uint32_t kDefaultLevel = 30;

// One setting for the stack, given to it through the environment.
struct Env {
    const char *name;
    const char *value;
};

// Runs one session of the stack at a time. Requests return at once and their answers come later
// through the callback into the shared client, so the helpers here pair each request with its
// answer.
class StackTest : public ::testing::Test {
  protected:
    // The session goes before the stack, and the client is cleared last, when nothing can deliver
    // to it any more. The settings are removed because the environment outlives the test and the
    // next FM_Init would read them.
    void TearDown() override {
        if (handle_ != kHandleNone) FM_Destroy(handle_);
        FM_Deinit();
        for (const char *n : {"FM_SIM_STATIONS", "FM_SIM_SPEED", "FM_SIM_ERROR_RATE",
                              "FM_SIM_GARBAGE_RATE", "FM_SIM_FAULTS", "FM_SIM_SEED"})
            fmtest::unsetEnv(n);
        client().reset();
    }

    static StackClient &client() { return StackClient::instance(); }

    // Initialises and creates the stack with the given environment; powers on when asked.
    void open(std::initializer_list<Env> env, bool powerOn = true) {
        // Clears what an earlier session left, so that a search from index 0 finds answers of this
        // session only.
        client().reset();
        // The settings must be in place before FM_Init, which reads and checks them.
        for (const Env &e : env) fmtest::setEnv(e.name, e.value);
        ASSERT_EQ(FM_Init(), FMS_SUCCESSED);
        uint32_t word = 7;
        ASSERT_EQ(FM_Create(&word, &StackClient::callback, &handle_), FMS_SUCCESSED);
        ASSERT_NE(handle_, kHandleNone);
        if (!powerOn) return;
        // The return value says only that the request was taken. Whether power-on worked is in the
        // status that follows.
        ASSERT_EQ(FM_Enable(handle_), FMS_PENDING);
        StatusRecord r{};
        ASSERT_TRUE(client().waitForStatus(FMS_CMD_POWER_ON, &r));
        ASSERT_EQ(r.status, FMS_SUCCESSED);
    }

    // Taken under the client's lock, since the callback may be adding a status on another thread.
    size_t statusCount() {
        return client().locked([&] { return client().statuses.size(); });
    }

    // Issues a request and waits for its command status, returning it. The entry is called
    // here, after the count is taken: its status may arrive before the entry returns.
    template <class Entry>
    StatusRecord request(Entry entry, uint8_t command) {
        const size_t before = statusCount();
        const uint32_t result = entry();
        EXPECT_EQ(result, FMS_PENDING);
        // The values stand for no answer: if none comes, the caller's comparison with a real
        // status fails as well. The checks here do not stop the test, because the stopping kind of
        // check cannot be used in a function that returns a value.
        StatusRecord r{0xFF, 0xFF, 0};
        EXPECT_TRUE(client().waitForStatus(command, &r, before)) << "command " << int(command);
        return r;
    }

    // The band comes first because a frequency is checked against the current band: 76500 is
    // refused while band 0 is set.
    void tuneTo(uint32_t band, uint32_t kHz) {
        request([&] { return FM_SetBand(handle_, static_cast<uint8_t>(band)); }, FMS_CMD_SET_BAND);
        request([&] { return FM_Tune(handle_, kHz); }, FMS_CMD_TUNE);
    }

    // Waits for at least this many bytes but returns all that have been collected since the client
    // was last cleared, so the result may be longer and may end inside a group.
    std::vector<uint8_t> collectRds(size_t bytes) {
        EXPECT_TRUE(client().waitFor([&] { return client().rdsBytes.size() >= bytes; }, 30));
        return client().locked([&] { return client().rdsBytes; });
    }

    // The open session, or kHandleNone between sessions.
    FmStackHandle handle_ = kHandleNone;
};

TEST_F(StackTest, PowerOnIsAnsweredAsynchronouslyAndASecondOneReportsAlreadyOn) {
    open({}, false);
    // A request the receiver cannot take while off is refused by the return value alone, without
    // waiting for a status.
    EXPECT_EQ(FM_Tune(handle_, 95000), FMS_FAILED_FM_NOT_ON);
    StatusRecord r = request([&] { return FM_Enable(handle_); }, FMS_CMD_POWER_ON);
    EXPECT_EQ(r.status, FMS_SUCCESSED);
    // Switching on twice is not refused at the call. It is accepted like the first, and only its
    // status tells that the receiver was on.
    r = request([&] { return FM_Enable(handle_); }, FMS_CMD_POWER_ON);
    EXPECT_EQ(r.status, FMS_FM_ALREADY_ON);
    r = request([&] { return FM_Disable(handle_); }, FMS_CMD_POWER_OFF);
    EXPECT_EQ(r.status, FMS_SUCCESSED);
    EXPECT_EQ(FM_Tune(handle_, 95000), FMS_FAILED_FM_NOT_ON);
}

TEST_F(StackTest, CreateNeedsInitAndHandsOutOneSession) {
    client().reset();
    FmStackHandle h = kHandleNone;
    EXPECT_EQ(FM_Create(nullptr, &StackClient::callback, &h), FMS_FAILED);  // no FM_Init
    open({}, false);
    FmStackHandle second = kHandleNone;
    // Any refusal will do here; which code is used is left open.
    EXPECT_NE(FM_Create(nullptr, &StackClient::callback, &second), FMS_SUCCESSED);
    // A handle that belongs to no session is turned away before the stack looks at the power or
    // the frequency.
    EXPECT_EQ(FM_Tune(handle_ + 1, 95000), FMS_INVALID_PARAMETER);
}

// Both ends of a band belong to it: band 0 runs from 87500 to 108000 and band 1 from 76000 to
// 91000. The cases one step outside are refused, and 80000 is refused in band 0 though it would be
// good in band 1.
TEST_F(StackTest, TuneAcceptsFrequenciesOfTheCurrentBandOnly) {
    open({});
    struct Case {
        uint8_t band;
        uint32_t kHz;
        uint32_t result;
    } cases[] = {
        {0, 95000, FMS_PENDING},           {0, 87500, FMS_PENDING},
        {0, 108000, FMS_PENDING},          {0, 87400, FMS_INVALID_PARAMETER},
        {0, 80000, FMS_INVALID_PARAMETER}, {1, 76000, FMS_PENDING},
        {1, 91000, FMS_PENDING},           {1, 91100, FMS_INVALID_PARAMETER},
        {1, 75900, FMS_INVALID_PARAMETER},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "band " << int(c.band) << " " << c.kHz);
        request([&] { return FM_SetBand(handle_, c.band); }, FMS_CMD_SET_BAND);
        // Counted after the band change has been answered, so the wait below can find only the
        // status of this tune.
        const size_t before = statusCount();
        const uint32_t result = FM_Tune(handle_, c.kHz);
        EXPECT_EQ(result, c.result);
        if (result == FMS_PENDING) {
            StatusRecord r{};
            ASSERT_TRUE(client().waitForStatus(FMS_CMD_TUNE, &r, before));
            EXPECT_EQ(r.status, FMS_SUCCESSED);
            EXPECT_EQ(r.value, c.kHz);
            // The frequency in the status must also be what the stack reports as current.
            uint32_t st[3] = {0, 0, 0};
            EXPECT_EQ(FM_GetCurrentStatus(handle_, st), FMS_SUCCESSED);
            EXPECT_EQ(st[0], c.kHz);
        }
    }
}

// A seek begins with the channel after the current one: from 99500 it goes on to 102700 though
// 99500 is itself a station. At level 30 it passes 107800, whose strength is 22, and ends at
// 108000; at level 20 it stops there. A seek that starts at the edge ends where it began.
TEST_F(StackTest, SeekStopsAtTheFirstStationReachingTheSearchLevelOrAtTheBandEdge) {
    open({});
    struct Case {
        uint8_t band;
        uint32_t from;
        bool up;
        uint32_t level;
        uint8_t status;
        uint32_t reached;
    } cases[] = {
        {0, 87500, true, kDefaultLevel, FMS_SEEK_SUCCESSED, 88300},
        {0, 99500, true, kDefaultLevel, FMS_SEEK_SUCCESSED, 102700},
        {0, 102700, false, kDefaultLevel, FMS_SEEK_SUCCESSED, 99500},
        {0, 107100, true, kDefaultLevel, FMS_SEEK_REACHED_BAND_LIMIT, 108000},  // 107.8 weak
        {0, 107100, true, 20, FMS_SEEK_SUCCESSED, 107800},
        {0, 105900, true, 40, FMS_SEEK_REACHED_BAND_LIMIT, 108000},  // 107.1 too weak now
        {0, 88300, false, kDefaultLevel, FMS_SEEK_REACHED_BAND_LIMIT, 87500},
        {0, 108000, true, kDefaultLevel, FMS_SEEK_REACHED_BAND_LIMIT, 108000},
        {1, 76000, true, kDefaultLevel, FMS_SEEK_SUCCESSED, 76500},
        {1, 88300, true, kDefaultLevel, FMS_SEEK_SUCCESSED, 90100},  // no RDS, still a station
        {1, 90100, true, kDefaultLevel, FMS_SEEK_REACHED_BAND_LIMIT, 91000},
        {1, 76500, false, kDefaultLevel, FMS_SEEK_REACHED_BAND_LIMIT, 76000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "band " << int(c.band) << " from " << c.from
                                        << (c.up ? " up" : " down") << " level " << c.level);
        // Set in every case, because the level stays in force and would carry over from the case
        // before.
        request([&] { return FM_RssiSearchLevel(handle_, c.level); },
                FMS_CMD_SET_RSSI_SEARCH_LEVEL);
        tuneTo(c.band, c.from);
        const StatusRecord r =
            request([&] { return FM_Seek(handle_, 0, c.up ? 1 : 0); }, FMS_CMD_SEEK);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.value, c.reached);
        // The receiver must really be on the frequency the seek reported, at a band edge as well
        // as on a station.
        uint32_t st[3] = {0, 0, 0};
        FM_GetCurrentStatus(handle_, st);
        EXPECT_EQ(st[0], c.reached);
    }
}

TEST_F(StackTest, StopSeekEndsTheRunningSeekWhereItIs) {
    open({});
    // A level that no station reaches: the seek finds nothing.
    request([&] { return FM_RssiSearchLevel(handle_, 1000); }, FMS_CMD_SET_RSSI_SEARCH_LEVEL);
    tuneTo(0, 87500);
    const size_t before = statusCount();
    ASSERT_EQ(FM_Seek(handle_, 0, 1), FMS_PENDING);
    // The second argument asks for the running seek to stop. Both calls are accepted, but together
    // they give a single seek status.
    ASSERT_EQ(FM_Seek(handle_, 1, 0), FMS_PENDING);
    StatusRecord r{};
    ASSERT_TRUE(client().waitForStatus(FMS_CMD_SEEK, &r, before));
    EXPECT_EQ(r.status, FMS_SEEK_STOPPED);
    // How far the seek came depends on timing, so only the range is checked. The upper end is
    // excluded, since arriving there would mean the seek had run to its limit.
    EXPECT_GE(r.value, 87500u);
    EXPECT_LT(r.value, 108000u);
    // The stopped seek never reports its band limit: it would have come within a second.
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    // Counts the seek answers since the start of the seek. One is expected: the stop itself.
    EXPECT_EQ(client().locked([&] {
        size_t seeks = 0;
        for (size_t i = before; i < client().statuses.size(); ++i)
            seeks += client().statuses[i].command == FMS_CMD_SEEK;
        return seeks;
    }),
              1u);
    // With no seek running there is nothing to wait for, so the call succeeds at once instead of
    // promising a status.
    EXPECT_EQ(FM_Seek(handle_, 1, 0), FMS_SUCCESSED);  // nothing left to stop
}

// Each case sets a value, waits for that answer and then asks for the value back. The getters all
// take only the handle, so most are passed as they are, while the setters need a lambda to fix
// their arguments.
TEST_F(StackTest, GetStatusesReportWhatWasSet) {
    open({});
    struct Case {
        const char *what;
        std::function<uint32_t(FmStackHandle)> set;
        uint8_t setCommand;
        std::function<uint32_t(FmStackHandle)> get;
        uint8_t getCommand;
        uint32_t expected;
    } cases[] = {
        {"de-emphasis", [](FmStackHandle h) { return FM_SetDeemphasisMode(h, 1); },
         FMS_CMD_SET_DEEMPHASIS_MODE, FM_GetDemphMode, FMS_CMD_GET_DEEMPHASIS_MODE, 1},
        {"search level", [](FmStackHandle h) { return FM_RssiSearchLevel(h, 45); },
         FMS_CMD_SET_RSSI_SEARCH_LEVEL, FM_GetRSSISearchLevel, FMS_CMD_GET_RSSI_SEARCH_LEVEL, 45},
        {"mono/stereo", [](FmStackHandle h) { return FM_SetMoSt(h, 1); }, FMS_CMD_SET_MOST,
         FM_GetMoSt, FMS_CMD_GET_MOST, 1},
        {"stereo blend", [](FmStackHandle h) { return FM_SetStereoBlend(h, 3); },
         FMS_CMD_SET_STEREO_BLEND, FM_GetMostBlend, FMS_CMD_GET_MOST_BLEND, 3},
        {"mute", [](FmStackHandle h) { return FM_MuteRadio(h, 2); }, FMS_CMD_SET_MUTE,
         FM_GetMuteMode, FMS_CMD_GET_MUTE_MODE, 2},
        {"mute off", [](FmStackHandle h) { return FM_MuteRadio(h, 0); }, FMS_CMD_SET_MUTE,
         FM_GetMuteMode, FMS_CMD_GET_MUTE_MODE, 0},
        {"strong station", [](FmStackHandle h) { return FM_Tune(h, 99500); }, FMS_CMD_TUNE,
         FM_RssiGet, FMS_CMD_GET_RSSI, 72},
        {"weak station", [](FmStackHandle h) { return FM_Tune(h, 107800); }, FMS_CMD_TUNE,
         FM_RssiGet, FMS_CMD_GET_RSSI, 22},
    };
    // The order matters for mute: the case that sets 2 comes before the one that sets 0, so
    // reading 0 shows a change and not just the starting state.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        request([&] { return c.set(handle_); }, c.setCommand);
        const StatusRecord r = request([&] { return c.get(handle_); }, c.getCommand);
        EXPECT_EQ(r.status, FMS_SUCCESSED);
        EXPECT_EQ(r.value, c.expected);
    }
    // Between stations: only noise, below any sensible search level.
    request([&] { return FM_Tune(handle_, 100000); }, FMS_CMD_TUNE);
    // The noise has no fixed value to compare with. It has to stay below the level at which a seek
    // would stop.
    EXPECT_LT(request([&] { return FM_RssiGet(handle_); }, FMS_CMD_GET_RSSI).value, kDefaultLevel);
}

TEST_F(StackTest, CurrentStatusFillsFrequencyFlagsAndAudioPathSynchronously) {
    open({}, false);
    // Filled with nines so that an element the call leaves alone is not mistaken for a real zero.
    uint32_t st[3] = {9, 9, 9};
    EXPECT_EQ(FM_SetAudioPath(handle_, 3), FMS_SUCCESSED);  // works while off
    EXPECT_EQ(FM_GetCurrentStatus(handle_, st), FMS_SUCCESSED);
    // Bit 0 of the flags is the power, which is still off here.
    EXPECT_EQ(st[1] & 0x1u, 0u);
    EXPECT_EQ(st[2], 3u);
    request([&] { return FM_Enable(handle_); }, FMS_CMD_POWER_ON);
    tuneTo(0, 99500);
    request([&] { return FM_SetRDS(handle_, 1); }, FMS_CMD_SET_RDS);
    EXPECT_EQ(FM_GetCurrentStatus(handle_, st), FMS_SUCCESSED);
    EXPECT_EQ(st[0], 99500u);
    EXPECT_EQ(st[1] & 0x3u, 0x3u);  // powered, RDS on
    // The path set before power-on is still in force after it.
    EXPECT_EQ(st[2], 3u);
}

// The stream as groups, for a stream without garbage (which keeps it aligned).
std::vector<std::array<uint16_t, 4>> groupsOf(const std::vector<uint8_t> &bytes) {
    std::vector<std::array<uint16_t, 4>> groups;
    // Steps a whole group at a time. The condition drops an incomplete group at the end, which is
    // normal since the bytes arrive in chunks of any length.
    for (size_t at = 0; at + FMS_RDS_BYTES_PER_GROUP <= bytes.size();
         at += FMS_RDS_BYTES_PER_GROUP) {
        std::array<uint16_t, 4> g{};
        for (size_t k = 0; k < FMS_RDS_BLOCKS_PER_GROUP; ++k) {
            const uint8_t *block = &bytes[at + k * FMS_RDS_BYTES_PER_BLOCK];
            // The high byte comes first: 0x5A and 0x34 give 0x5A34.
            g[k] = static_cast<uint16_t>((block[FMS_RDS_DATA_HIGH] << 8) | block[FMS_RDS_DATA_LOW]);
        }
        groups.push_back(g);
    }
    return groups;
}

TEST_F(StackTest, RdsComesAsThreeBytesPerBlockInChunksThatIgnoreGroupBoundaries) {
    // The speed makes 150 groups arrive quickly. With garbage off, the place of a byte in the
    // stream tells which block it belongs to.
    open({{"FM_SIM_SPEED", "50"}, {"FM_SIM_GARBAGE_RATE", "0"}});
    tuneTo(0, 99500);
    request([&] { return FM_SetRDS(handle_, 1); }, FMS_CMD_SET_RDS);
    const std::vector<uint8_t> bytes = collectRds(FMS_RDS_BYTES_PER_GROUP * 150);
    for (size_t i = 0; i + FMS_RDS_BYTES_PER_BLOCK <= bytes.size(); i += FMS_RDS_BYTES_PER_BLOCK)
        ASSERT_EQ(bytes[i + FMS_RDS_STATUS],
                  kStatusBytes[(i / FMS_RDS_BYTES_PER_BLOCK) % FMS_RDS_BLOCKS_PER_GROUP])
            << "byte " << i + FMS_RDS_STATUS;
    std::set<unsigned> types;
    for (const auto &g : groupsOf(bytes)) {
        EXPECT_EQ(g[0], 0x5A34);  // the station's PI in every block A
        // The top five bits of block B are the group type and its version bit, so 2A is 4 and 14A
        // is 28. All the even values in the list below are therefore version A.
        types.insert(g[1] >> 11);
    }
    EXPECT_EQ(types, (std::set<unsigned>{0 /*0A*/, 4 /*2A*/, 8 /*4A*/, 16 /*8A*/, 28 /*14A*/}));
    const auto sizes = client().locked([&] { return client().chunkSizes; });
    // Checks that chunk sizes vary, so a client cannot come to rely on one size.
    EXPECT_GT(std::set<size_t>(sizes.begin(), sizes.end()).size(), 3u);
    EXPECT_TRUE(std::any_of(sizes.begin(), sizes.end(),
                            [](size_t s) { return s % FMS_RDS_BYTES_PER_GROUP != 0; }));
}

// Covers both reasons for silence in one session: a station without RDS while reception is on,
// then a station with RDS after it is switched off. The bytes are not cleared in between, so the
// single check at the end counts for both.
TEST_F(StackTest, NoRdsWhileRdsIsOffOrOnAStationWithoutIt) {
    open({{"FM_SIM_SPEED", "200"}});
    tuneTo(1, 90100);  // no RDS
    request([&] { return FM_SetRDS(handle_, 1); }, FMS_CMD_SET_RDS);
    tuneTo(0, 99500);
    request([&] { return FM_SetRDS(handle_, 0); }, FMS_CMD_SET_RDS);
    // A query answered after enough time for several chunks at this rate.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    request([&] { return FM_RssiGet(handle_); }, FMS_CMD_GET_RSSI);
    // Not even a partial chunk may have come.
    EXPECT_EQ(client().locked([&] { return client().rdsBytes.size(); }), 0u);
}

// The errors are random, so the middle case allows a range. The 200 groups have 800 blocks, of
// which about 160 should be damaged at a rate of 0.2; the limits of 0.12 and 0.28 lie more than
// five standard deviations away. At rates 0 and 1 nothing is left to chance and the share is
// exact.
TEST_F(StackTest, BlockErrorsSetTheErrorBitAndDamageTheData) {
    struct Case {
        const char *rate;
        double minShare;
        double maxShare;
    } cases[] = {{"0", 0.0, 0.0}, {"0.2", 0.12, 0.28}, {"1", 1.0, 1.0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rate);
        open(
            {{"FM_SIM_SPEED", "100"}, {"FM_SIM_ERROR_RATE", c.rate}, {"FM_SIM_GARBAGE_RATE", "0"}});
        tuneTo(0, 99500);
        request([&] { return FM_SetRDS(handle_, 1); }, FMS_CMD_SET_RDS);
        const std::vector<uint8_t> bytes = collectRds(FMS_RDS_BYTES_PER_GROUP * 200);
        size_t blocks = 0, errored = 0, damagedA = 0;
        for (size_t i = 0; i + FMS_RDS_BYTES_PER_BLOCK <= bytes.size();
             i += FMS_RDS_BYTES_PER_BLOCK, ++blocks) {
            const uint8_t status = bytes[i + FMS_RDS_STATUS];
            // An error does not hide which block it is: with the error bit masked off, the letter
            // must still fit the position.
            ASSERT_EQ(status & ~kErroredBit,
                      kStatusBytes[(i / FMS_RDS_BYTES_PER_BLOCK) % FMS_RDS_BLOCKS_PER_GROUP]);
            if (status & kErroredBit) {
                ++errored;
                const uint16_t data = static_cast<uint16_t>((bytes[i] << 8) | bytes[i + 1]);
                // Only block A has contents known beforehand, the station's PI, so damage to the
                // data can be recognised there alone.
                if ((i / FMS_RDS_BYTES_PER_BLOCK) % FMS_RDS_BLOCKS_PER_GROUP == 0 && data != 0x5A34)
                    ++damagedA;
            }
        }
        const double share = static_cast<double>(errored) / static_cast<double>(blocks);
        EXPECT_GE(share, c.minShare);
        EXPECT_LE(share, c.maxShare);
        // At rate 0 there is nothing damaged to look for.
        if (errored > 0) {
            EXPECT_GT(damagedA, 0u);
        }
        // Ends the session inside the loop, since the next round opens another and the stack hands
        // out only one at a time. Resetting the handle keeps TearDown from destroying it again.
        FM_Destroy(handle_);
        handle_ = kHandleNone;
        FM_Deinit();
    }
}

TEST_F(StackTest, GarbageBytesBreakTheAlignment) {
    open({{"FM_SIM_SPEED", "100"}, {"FM_SIM_GARBAGE_RATE", "0.5"}});
    tuneTo(0, 99500);
    request([&] { return FM_SetRDS(handle_, 1); }, FMS_CMD_SET_RDS);
    const std::vector<uint8_t> bytes = collectRds(FMS_RDS_BYTES_PER_GROUP * 100);
    // The stream is read in fixed steps of one block as if it were aligned. One extra byte shifts
    // everything behind it, so letters turn up at the wrong places. How many do depends on chance,
    // so one is enough.
    size_t misplaced = 0;
    for (size_t i = 0; i + FMS_RDS_BYTES_PER_BLOCK <= bytes.size(); i += FMS_RDS_BYTES_PER_BLOCK)
        misplaced += (bytes[i + FMS_RDS_STATUS] & ~kErroredBit) !=
                     kStatusBytes[(i / FMS_RDS_BYTES_PER_BLOCK) % FMS_RDS_BLOCKS_PER_GROUP];
    EXPECT_GT(misplaced, 0u);
}

TEST_F(StackTest, EntriesMayBeCalledFromInsideTheCallback) {
    open({});
    // What a client does with a seek that ends at the top of band 1: go on in band 0.
    client().locked([&] {
        // Set under the client's lock, as the callback reads it. It runs on the thread that
        // delivers the status, so these calls are made while the stack is still inside its own
        // callback.
        client().hook = [this](const StatusRecord &r) {
            if (r.command == FMS_CMD_SEEK && r.status == FMS_SEEK_REACHED_BAND_LIMIT) {
                // The band changes before the tune and the seek, so that both work in band 0. The
                // value is the limit of band 1, 91000, which band 0 contains too, so the seek goes
                // on without a gap.
                FM_SetBand(handle_, 0);
                FM_Tune(handle_, r.value);
                FM_Seek(handle_, 0, 1);
            }
        };
        return 0;
    });
    tuneTo(1, 90100);
    const size_t before = statusCount();
    ASSERT_EQ(FM_Seek(handle_, 0, 1), FMS_PENDING);
    StatusRecord r{};
    // The first seek answers with the band limit, so this passes over it and waits for the success
    // that the seek started in the hook brings.
    ASSERT_TRUE(client().waitFor([&] {
        for (size_t i = before; i < client().statuses.size(); ++i) {
            if (client().statuses[i].command == FMS_CMD_SEEK &&
                client().statuses[i].status == FMS_SEEK_SUCCESSED) {
                r = client().statuses[i];
                return true;
            }
        }
        return false;
    }));
    // The first station above 91000 in band 0. It can be reached only if all three calls from the
    // callback took effect.
    EXPECT_EQ(r.value, 93400u);
}

TEST_F(StackTest, NothingIsDeliveredOnceDestroyReturns) {
    open({{"FM_SIM_SPEED", "500"}});
    tuneTo(0, 99500);
    request([&] { return FM_SetRDS(handle_, 1); }, FMS_CMD_SET_RDS);
    // Makes sure the stream is running, so that there is something for the destroy to cut off.
    collectRds(600);
    FM_RssiGet(handle_);  // an answer still pending
    ASSERT_EQ(FM_Destroy(handle_), FMS_SUCCESSED);
    // Taken after FM_Destroy has returned. An event that is still on its way would raise the count
    // during the pause that follows.
    const size_t count = client().locked([&] { return client().eventCount; });
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(client().locked([&] { return client().eventCount; }), count);
    // The old handle is refused as invalid, not as one of a receiver that is off.
    EXPECT_EQ(FM_Tune(handle_, 95000), FMS_INVALID_PARAMETER);
    handle_ = kHandleNone;
}

TEST_F(StackTest, FaultsOnRequest) {
    // A silenced query never answers: a later query's answer would have come after it.
    open({{"FM_SIM_FAULTS", "silent:FM_RssiGet,refuse:FM_SetAF,fail:FM_GetMoSt"}});
    const size_t before = statusCount();
    // A silenced request is accepted like a good one; only the answer is missing.
    EXPECT_EQ(FM_RssiGet(handle_), FMS_PENDING);
    // A refused request fails at the call and gives no status, which the last check confirms.
    EXPECT_EQ(FM_SetAF(handle_, 1), FMS_FAILED);
    // A failing request is accepted and reports its failure in the status. Waiting for it also
    // gives the silenced query, which was sent earlier, time to answer if it were going to.
    const StatusRecord r = request([&] { return FM_GetMoSt(handle_); }, FMS_CMD_GET_MOST);
    EXPECT_EQ(r.status, FMS_FAILED);
    EXPECT_FALSE(
        client().locked([&] { return client().findStatus(FMS_CMD_GET_RSSI, before, nullptr); }));
    EXPECT_FALSE(
        client().locked([&] { return client().findStatus(FMS_CMD_SET_AF, before, nullptr); }));
}

// The requests go out as stereo mode, signal strength and de-emphasis. The delay lets the third
// answer come before the second, so a client cannot match answers to requests by their order.
TEST_F(StackTest, TwiceDeliversEachAnswerTwiceAndLateLetsLaterAnswersOvertake) {
    open({{"FM_SIM_FAULTS", "twice:FM_GetMoSt,late:FM_RssiGet:300"}});
    const size_t before = statusCount();
    EXPECT_EQ(FM_GetMoSt(handle_), FMS_PENDING);
    EXPECT_EQ(FM_RssiGet(handle_), FMS_PENDING);
    EXPECT_EQ(FM_GetDemphMode(handle_), FMS_PENDING);
    // The delayed answer is expected last, so once it is there the list is complete.
    ASSERT_TRUE(client().waitForStatus(FMS_CMD_GET_RSSI, nullptr, before));
    std::vector<uint8_t> order;
    client().locked([&] {
        for (size_t i = before; i < client().statuses.size(); ++i)
            order.push_back(client().statuses[i].command);
        return 0;
    });
    EXPECT_EQ(order, (std::vector<uint8_t>{FMS_CMD_GET_MOST, FMS_CMD_GET_MOST,
                                           FMS_CMD_GET_DEEMPHASIS_MODE, FMS_CMD_GET_RSSI}));
}

TEST_F(StackTest, CallbackFaultsDeliverFromInsideTheEntryOnTheCallingThread) {
    for (const char *entry : {"FM_Create", "FM_Destroy", "FM_Deinit"}) {
        SCOPED_TRACE(entry);
        // The hook below refers to these two locals, so it must be gone before they are. The
        // client is cleared at the end of each round for that reason as well.
        std::set<std::thread::id> threads;
        std::mutex threadsLock;
        // The joined text is a temporary that lives until open returns, which is long enough for
        // FM_Init to read the setting.
        open({{"FM_SIM_FAULTS", (std::string("callback:") + entry).c_str()}}, false);
        client().locked([&] {
            client().hook = [&](const StatusRecord &) {
                std::lock_guard<std::mutex> guard(threadsLock);
                threads.insert(std::this_thread::get_id());
            };
            return 0;
        });
        // Nothing runs on the stack's thread unasked while the receiver is off: every event
        // so far came from inside FM_Create.
        const size_t afterCreate = client().locked([&] { return client().eventCount; });
        // Compares two yes-or-no values: events must have come if this is the entry with the
        // fault, and must not have come if it is another. The same check follows for each of the
        // next two entries.
        EXPECT_EQ(afterCreate > 0, std::string(entry) == "FM_Create");
        EXPECT_EQ(FM_Destroy(handle_), FMS_SUCCESSED);
        handle_ = kHandleNone;
        const size_t afterDestroy = client().locked([&] { return client().eventCount; });
        EXPECT_EQ(afterDestroy > afterCreate, std::string(entry) == "FM_Destroy");
        EXPECT_EQ(FM_Deinit(), FMS_SUCCESSED);
        const size_t afterDeinit = client().locked([&] { return client().eventCount; });
        EXPECT_EQ(afterDeinit > afterDestroy, std::string(entry) == "FM_Deinit");
        // Whichever entry delivers, it brings a power-on status, a power-off status and some RDS
        // bytes, though the receiver was never switched on.
        EXPECT_TRUE(client().locked([&] {
            return client().findStatus(FMS_CMD_POWER_ON, 0, nullptr) &&
                   client().findStatus(FMS_CMD_POWER_OFF, 0, nullptr) && !client().rdsBytes.empty();
        }));
        std::lock_guard<std::mutex> guard(threadsLock);
        // The hook is set only after open, so it cannot have seen the events from FM_Create. For
        // the other two entries, the calling thread must be the only one recorded.
        if (std::string(entry) != "FM_Create") {
            EXPECT_EQ(threads, (std::set<std::thread::id>{std::this_thread::get_id()}));
        }
        // Removes the hook and the counts before the next round.
        client().reset();
    }
}

TEST_F(StackTest, FloodStartsWhenRdsGoesOffFromSeveralThreadsAndEndsWithDestroy) {
    open({{"FM_SIM_FAULTS", "flood:3"}});
    std::set<std::thread::id> threads;
    std::mutex threadsLock;
    client().locked([&] {
        client().hook = [&](const StatusRecord &) {
            std::lock_guard<std::mutex> guard(threadsLock);
            threads.insert(std::this_thread::get_id());
        };
        return 0;
    });
    request([&] { return FM_SetRDS(handle_, 1); }, FMS_CMD_SET_RDS);
    // The power-off status serves as the mark of the flood, since nothing in this test switches
    // the receiver off. Switching RDS on must not start it.
    EXPECT_FALSE(
        client().locked([&] { return client().findStatus(FMS_CMD_POWER_OFF, 0, nullptr); }));
    EXPECT_EQ(FM_SetRDS(handle_, 0), FMS_PENDING);
    // Waits for both signs: three different threads and more than a thousand events. A single busy
    // thread would satisfy only the second.
    EXPECT_TRUE(client().waitFor([&] {
        std::lock_guard<std::mutex> guard(threadsLock);
        return threads.size() >= 3 && client().eventCount > 1000;
    }));
    // Has to stop all the delivering threads before it returns. The hook uses locals of this test,
    // which are gone when the test ends.
    ASSERT_EQ(FM_Destroy(handle_), FMS_SUCCESSED);
    handle_ = kHandleNone;
    const size_t count = client().locked([&] { return client().eventCount; });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(client().locked([&] { return client().eventCount; }), count);
}

// These entries answer by their return value here, so one session can check them all.
TEST_F(StackTest, EveryEntryCanBeRefused) {
    open({{"FM_SIM_FAULTS",
           "refuse:FM_SetRdsRbds,refuse:FM_SetPauseDuration,refuse:FM_SetPauseLevel,"
           "refuse:FM_AudioEnable,refuse:FM_Destroy,refuse:FM_Deinit"}});
    EXPECT_EQ(FM_SetRdsRbds(handle_, 1), FMS_FAILED);
    EXPECT_EQ(FM_SetPauseDuration(handle_, 1), FMS_FAILED);
    EXPECT_EQ(FM_SetPauseLevel(handle_, 1), FMS_FAILED);
    EXPECT_EQ(FM_AudioEnable(handle_), FMS_FAILED);
    // A refused destroy leaves the session working; a refused de-initialisation leaves the
    // stack initialised, and the next FM_Init reads the settings afresh.
    EXPECT_EQ(FM_Destroy(handle_), FMS_FAILED);
    // The tune is answered in full, which shows that the refused destroy took nothing away from
    // the session.
    request([&] { return FM_Tune(handle_, 95000); }, FMS_CMD_TUNE);
    EXPECT_EQ(FM_Deinit(), FMS_FAILED);
    // The same proof after the refused FM_Deinit: the session goes on working.
    request([&] { return FM_Tune(handle_, 96000); }, FMS_CMD_TUNE);
    fmtest::setEnv("FM_SIM_FAULTS", "");
    // A second FM_Init is allowed while the stack is initialised. It takes in the changed setting,
    // which is why the FM_Deinit after it is no longer refused.
    ASSERT_EQ(FM_Init(), FMS_SUCCESSED);
    EXPECT_EQ(FM_Deinit(), FMS_SUCCESSED);
    // FM_Deinit also ends a session that was not destroyed, so the handle is no longer valid.
    EXPECT_EQ(FM_Tune(handle_, 97000), FMS_INVALID_PARAMETER);
    handle_ = kHandleNone;
}

// To a waiting client a failed power-on and a silent one look different: the first gives a status
// to act on, the second gives nothing, so the client needs a time limit of its own.
TEST_F(StackTest, PowerOnCanFailOrStaySilent) {
    struct Case {
        const char *faults;
        bool answered;
    } cases[] = {{"fail:FM_Enable", true}, {"silent:FM_Enable", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.faults);
        open({{"FM_SIM_FAULTS", c.faults}}, false);
        EXPECT_EQ(FM_Enable(handle_), FMS_PENDING);
        // Its status comes after any power-on answer.
        request([&] { return FM_SetVolume(handle_, 5, 0); }, FMS_CMD_SET_VOLUME);
        StatusRecord r{};
        // The volume can be set while the receiver is off, and its answer has arrived by now. If
        // there is no power-on status yet, there will be none.
        EXPECT_EQ(client().locked([&] { return client().findStatus(FMS_CMD_POWER_ON, 0, &r); }),
                  c.answered);
        if (c.answered) {
            EXPECT_EQ(r.status, FMS_FAILED);
        }
        // In both cases the receiver stays off, whether or not it said so.
        EXPECT_EQ(FM_Tune(handle_, 95000), FMS_FAILED_FM_NOT_ON);
        FM_Destroy(handle_);
        handle_ = kHandleNone;
        FM_Deinit();
    }
}

TEST_F(StackTest, InitFailsOnBadSettings) {
    // The faults cover a refused start, an unknown kind of fault, an unknown entry, a speed of
    // zero, a speed that is not a number, a rate above 1 and a station file that does not exist.
    struct Case {
        const char *name;
        const char *value;
    } cases[] = {
        {"FM_SIM_FAULTS", "refuse:FM_Init"},
        {"FM_SIM_FAULTS", "explode:FM_Tune"},
        {"FM_SIM_FAULTS", "silent:FM_Nope"},
        {"FM_SIM_SPEED", "0"},
        {"FM_SIM_SPEED", "fast"},
        {"FM_SIM_ERROR_RATE", "1.5"},
        {"FM_SIM_STATIONS", "/nonexistent/stations.json"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << "=" << c.value);
        fmtest::setEnv(c.name, c.value);
        EXPECT_EQ(FM_Init(), FMS_FAILED);
        // Removed after each case, so the next one fails for its own reason.
        fmtest::unsetEnv(c.name);
    }
    // After all the failures a start with good settings works, so a failed FM_Init leaves nothing
    // in the way.
    EXPECT_EQ(FM_Init(), FMS_SUCCESSED);
}

TEST_F(StackTest, ReplayedCaptureGivesItsStationsPs) {
    const std::filesystem::path capture =
        std::filesystem::path(FM_CAPTURE_DIR) / "CZ_232D_CRo-Vltava_2020-08-21_17-28-18.spy";
    // The captures may be absent on a machine, in which case the test is skipped and not failed.
    if (!std::filesystem::exists(capture)) GTEST_SKIP() << "no captures at " << FM_CAPTURE_DIR;
    const auto file = std::filesystem::temp_directory_path() /
                      ("fm_sim_replay_" + std::to_string(getpid()) + ".json");
    {
        // The block closes the file, so its whole text is on disk before the stack reads it.
        std::ofstream out(file);
        out << R"({"mode": "replace", "stations": [{"frequency_khz": 95000, "signal": 60,
                 "replay": ")"
            << capture.generic_string() << "\"}]}";
    }
    const std::string stationFile = file.string();
    open({{"FM_SIM_SPEED", "100"},
          {"FM_SIM_STATIONS", stationFile.c_str()},
          {"FM_SIM_GARBAGE_RATE", "0"}});
    // The station file can go as soon as open returns, since the stack has read it by then.
    std::filesystem::remove(file);
    tuneTo(0, 95000);
    request([&] { return FM_SetRDS(handle_, 1); }, FMS_CMD_SET_RDS);
    const auto groups = groupsOf(collectRds(FMS_RDS_BYTES_PER_GROUP * 200));
    // Question marks stand for pieces not yet received, so a missing one shows in the comparison.
    std::string ps(8, '?');
    for (const auto &g : groups) {
        // Type 0 in version A gives zero in the top five bits. Other groups use block D for other
        // things and would spoil the name.
        if ((g[1] >> 11) != 0) continue;  // 0A only
        EXPECT_EQ(g[0], 0x232D);
        // The low two bits of block B say which pair of letters block D carries: with 2, they go
        // to places 4 and 5. Four such groups with different numbers make the eight letters.
        const unsigned seg = g[1] & 3u;
        ps[2 * seg] = static_cast<char>(g[3] >> 8);
        ps[2 * seg + 1] = static_cast<char>(g[3] & 0xFF);
    }
    EXPECT_EQ(ps, "R-VLTAVA");
}

}  // namespace
