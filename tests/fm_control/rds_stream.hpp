// Builds raw RDS streams in the stack's format (3 bytes a block: data high, data low,
// status) and gives the fm_control tests an open session without a stack.
#pragma once

#include <fms_api.h>
#include <gtest/gtest.h>

#include <allocation.hpp>
#include <cstdint>
#include <initializer_list>
#include <library_state.hpp>
#include <rds_sync.hpp>
#include <session.hpp>
#include <test_hooks.hpp>
#include <vector>

namespace selvor::test {

using Bytes = std::vector<uint8_t>;

// Equality takes in all five fields, so two groups with the same data but different error flags do
// not match. Flags left out of an initialiser are 0.
struct Group {
    uint16_t a = 0, b = 0, c = 0, d = 0;
    uint32_t errorFlags = 0;  // RDS_BLOCK_x_ERRORED bits
    bool operator==(const Group &) const = default;
};

inline constexpr uint8_t kBlockIds[4] = {FMS_RDS_BLOCK_A, FMS_RDS_BLOCK_B, FMS_RDS_BLOCK_C,
                                         FMS_RDS_BLOCK_D};
inline constexpr uint8_t kErroredBit = FMS_RDS_BLOCK_ERROR;
inline constexpr uint32_t kBlockErrorFlags[4] = {RDS_BLOCK_A_ERRORED, RDS_BLOCK_B_ERRORED,
                                                 RDS_BLOCK_C_ERRORED, RDS_BLOCK_D_ERRORED};

// Adds 12 bytes. An errored block keeps its data and only gains the error bit in its status: block
// A 0x1234 becomes 0x12, 0x34 and the A id, with kErroredBit or-ed in when its flag is set.
inline void appendGroup(Bytes &stream, const Group &g) {
    const uint16_t blocks[4] = {g.a, g.b, g.c, g.d};
    for (int k = 0; k < 4; ++k) {
        stream.push_back(static_cast<uint8_t>(blocks[k] >> 8));
        stream.push_back(static_cast<uint8_t>(blocks[k] & 0xFF));
        const bool errored = (g.errorFlags & kBlockErrorFlags[k]) != 0;
        stream.push_back(static_cast<uint8_t>(kBlockIds[k] | (errored ? kErroredBit : 0)));
    }
}

inline Bytes streamOf(std::initializer_list<Group> groups) {
    Bytes stream;
    for (const Group &g : groups) appendGroup(stream, g);
    return stream;
}

inline Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes &p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Groups of one station: block A the PI, the rest numbered from first.
inline Bytes stationGroups(uint16_t pi, int count, uint16_t first = 1) {
    Bytes stream;
    for (int i = 0; i < count; ++i) {
        const auto n = static_cast<uint16_t>(first + i);
        appendGroup(stream, Group{pi, n, static_cast<uint16_t>(n + 0x100),
                                  static_cast<uint16_t>(n + 0x200)});
    }
    return stream;
}

inline Group groupOf(const RdsGroupRecord &r) {
    return Group{r.blockA, r.blockB, r.blockC, r.blockD, r.errorFlags};
}

// Feeds one chunk through RdsBlockSync::feed with an output array sized as the caller must.
inline std::vector<Group> feed(RdsBlockSync &sync, const Bytes &chunk) {
    const size_t room = static_cast<size_t>(sync.held() + chunk.size()) / FMS_RDS_BYTES_PER_GROUP;
    std::vector<RdsGroupRecord> out(room == 0 ? 1 : room);
    const int n = sync.feed(chunk.data(), static_cast<int>(chunk.size()), out.data());
    EXPECT_LE(static_cast<size_t>(n), room);
    std::vector<Group> groups;
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(out[i].size, 16u);
        groups.push_back(groupOf(out[i]));
    }
    return groups;
}

inline Bytes heldBytes(const RdsBlockSync &sync) {
    return Bytes(sync.heldBytes(), sync.heldBytes() + sync.held());
}

// The stack's RDS-data event for a chunk; payload() is what onRdsData receives.
struct RdsEvent {
    FmStackRdsEvent record{};
    explicit RdsEvent(const Bytes &chunk) {
        record.type = FMS_EVENT_RDS_DATA;
        // The count has 16 bits, so a chunk must stay under 65536 bytes; data only borrows the
        // chunk's storage, which must outlive the event.
        record.count = static_cast<uint16_t>(chunk.size());
        record.data = chunk.data();
    }
    const uint8_t *payload() const {
        return reinterpret_cast<const uint8_t *>(&record) + FMS_EVENT_PAYLOAD_OFFSET;
    }
};

// A session made directly, without a stack, installed as the open session.
class OpenSessionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        allocation_hooks::reset();
        platform::hooks::setTickCount(kStartTick);
        // Taken before the session exists, so that TearDown can demand the same count once it is
        // deleted.
        liveBefore_ = allocation_hooks::liveAllocations();
        session = new (std::nothrow) FmSession(nullptr, &library().settings);
        ASSERT_NE(session, nullptr);
        ASSERT_TRUE(session->usable());
        // Installed only after both assertions, so SetUp never hands the library a null or
        // unusable session.
        library().openHandle.store(session);
    }
    void TearDown() override {
        // The library lets go of the session before it is deleted, so openHandle is not left
        // pointing at freed memory. Deleting null is harmless if SetUp stopped early.
        library().openHandle.store(nullptr);
        delete session;
        allocation_hooks::reset();
        allocation_hooks::observe(nullptr);
        platform::hooks::useRealTickCount();
        // The settings belong to the library and outlive the session; without this a changed
        // frequency would carry over into the next test.
        library().settings.frequency.store(87500);
        EXPECT_EQ(allocation_hooks::liveAllocations(), liveBefore_) << "memory leaked";
    }

    FmHandle handle() const { return session; }
    // The temporary event lives until the full expression ends, which covers the whole onRdsData
    // call.
    uint32_t deliver(const Bytes &chunk) { return session->onRdsData(RdsEvent(chunk).payload()); }

    static constexpr uint32_t kStartTick = 1000;
    FmSession *session = nullptr;

  private:
    int64_t liveBefore_ = 0;
};

}  // namespace selvor::test
