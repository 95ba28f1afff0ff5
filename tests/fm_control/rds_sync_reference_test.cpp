// The synchroniser against a plainly written model of the same rules, on random streams.
#include <fms_api.h>
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

#include "rds_stream.hpp"

namespace selvor::test {
namespace {

// The rules in their plainest form: a vector for the held bytes, indices for positions,
// the status test block by block.
class ReferenceSynchroniser {
  public:
    std::vector<uint8_t> held;
    // 0xFFFF means no lock. It is also a possible block A value, so a station sending it is found
    // by the search each time and never locked.
    uint32_t pi = 0xFFFF;
    size_t capacity = 2048;

    std::vector<Group> feed(const Bytes &chunk) {
        // Grows only when the sum does not fit, and then to the sum plus 16: 6 held and 2046 new
        // bytes give 2068.
        if (held.size() + chunk.size() > capacity) capacity = held.size() + chunk.size() + 16;
        held.insert(held.end(), chunk.begin(), chunk.end());
        std::vector<Group> out;
        size_t p = 0;
        while (held.size() - p >= FMS_RDS_BYTES_PER_GROUP) {
            std::optional<size_t> g = nextGroup(p);
            if (!g) return out;  // nextGroup has already decided what stays held
            out.push_back(groupAt(*g));
            p = *g + FMS_RDS_BYTES_PER_GROUP;
        }
        // Reached with fewer than 12 bytes left after p. The early return above must skip this,
        // since nextGroup has by then cut held itself and p no longer fits it.
        held.erase(held.begin(), held.begin() + static_cast<ptrdiff_t>(p));
        return out;
    }

    void reset() {
        pi = 0xFFFF;
        held.clear();
    }

  private:
    uint16_t value(size_t at) const { return static_cast<uint16_t>(held[at] * 256 + held[at + 1]); }

    // Flags of an accepted group, or nullopt when a status is neither the id for its place nor
    // that id with the error bit. A group without errors yields 0, which still counts as a value
    // when the optional is tested.
    std::optional<uint32_t> statusFlags(size_t at) const {
        uint32_t flags = 0;
        for (size_t k = 0; k < FMS_RDS_BLOCKS_PER_GROUP; ++k) {
            const uint8_t status = held[at + k * FMS_RDS_BYTES_PER_BLOCK + FMS_RDS_STATUS];
            if (status == kBlockIds[k]) continue;
            if (status != (kBlockIds[k] | kErroredBit)) return std::nullopt;
            flags |= kBlockErrorFlags[k];
        }
        return flags;
    }

    // Call it only for a position statusFlags accepts, because the optional is dereferenced
    // unchecked.
    Group groupAt(size_t at) const {
        return Group{value(at), value(at + FMS_RDS_BYTES_PER_BLOCK),
                     value(at + 2 * FMS_RDS_BYTES_PER_BLOCK),
                     value(at + 3 * FMS_RDS_BYTES_PER_BLOCK), *statusFlags(at)};
    }

    void keepFrom(size_t from) {
        held.erase(held.begin(), held.begin() + static_cast<ptrdiff_t>(from));
    }

    // Looks for the next group at or after p. With a lock, one matching block A and accepted
    // status bytes are enough; without one, or once the lock is lost, the stricter search runs. On
    // failure it cuts held itself, so the caller must not use p afterwards.
    std::optional<size_t> nextGroup(size_t p) {
        if (pi != 0xFFFF) {
            for (size_t q = p; q + FMS_RDS_BYTES_PER_GROUP <= held.size(); ++q) {
                if (value(q) == pi && statusFlags(q)) return q;
            }
            // Too few bytes for a search, so the lock holds and everything unread stays: 20 bytes
            // of garbage after a lock are all kept.
            if (held.size() - p < 26) {
                keepFrom(p);
                return std::nullopt;
            }
            // 26 or more bytes without a match end the lock, and the search below goes over the
            // same bytes from p at once.
            pi = 0xFFFF;
        }
        // 26 bytes are two groups and block A of a third. All three block A values must agree and
        // both full groups need accepted status bytes; only the first is returned, and the second
        // is left for the next call.
        for (size_t q = p; q + 26 <= held.size(); ++q) {
            if (value(q) == value(q + FMS_RDS_BYTES_PER_GROUP) && statusFlags(q) &&
                value(q + FMS_RDS_BYTES_PER_GROUP) == value(q + 2 * FMS_RDS_BYTES_PER_GROUP) &&
                statusFlags(q + FMS_RDS_BYTES_PER_GROUP)) {
                pi = value(q);
                return q;
            }
        }
        // A search position needs 26 bytes, so just the last 25 can still start an untested one:
        // of 40 bytes, 15 to 39 stay. With exactly 26 held, only the bytes before p go.
        if (held.size() > 26) {
            keepFrom(held.size() - 25);
        } else {
            keepFrom(p);  // bytes before p were output already
        }
        return std::nullopt;
    }
};

// Random streams of everything a receiver can deliver.
class StreamMaker {
  public:
    explicit StreamMaker(uint32_t seed) : random_(seed) {}

    Bytes make(size_t groups) {
        Bytes stream;
        uint16_t pi = newPi();
        for (size_t i = 0; i < groups; ++i) {
            switch (pick(20)) {
                case 0:
                    pi = newPi();
                    break;  // another station
                case 1:     // a burst of noise
                    for (size_t k = pick(40) + 1; k > 0; --k)
                        stream.push_back(static_cast<uint8_t>(pick(256)));
                    break;
                case 2: {  // a group cut short
                    Bytes g;
                    appendGroup(g, randomGroup(pi, 0));
                    stream.insert(stream.end(), g.begin(),
                                  g.begin() + pick(FMS_RDS_BYTES_PER_GROUP));
                    break;
                }
                case 3: {  // a status byte that is not one of the format's
                    Bytes g;
                    appendGroup(g, randomGroup(pi, 0));
                    g[pick(FMS_RDS_BLOCKS_PER_GROUP) * FMS_RDS_BYTES_PER_BLOCK + FMS_RDS_STATUS] =
                        static_cast<uint8_t>(pick(256));
                    stream.insert(stream.end(), g.begin(), g.end());
                    break;
                }
                case 4: {  // damaged block-A data
                    Bytes g;
                    appendGroup(g, randomGroup(pi, RDS_BLOCK_A_ERRORED));
                    // XOR with 1 to 255 always changes the byte, so block A really differs from
                    // pi.
                    g[pick(2)] ^= static_cast<uint8_t>(pick(255) + 1);
                    stream.insert(stream.end(), g.begin(), g.end());
                    break;
                }
                case 5:
                case 6:
                    appendGroup(stream, randomGroup(pi, randomFlags()));
                    break;
                default:
                    appendGroup(stream, randomGroup(pi, 0));
                    break;
            }
        }
        return stream;
    }

    // Uniform from 0 to n - 1; n must be at least 1, as 0 would wrap the upper bound.
    size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random_); }

  private:
    uint16_t newPi() {
        // Now and then the station whose block A is the not-synchronised marker.
        if (pick(8) == 0) return 0xFFFF;
        return static_cast<uint16_t>(pick(0x10000));
    }
    uint32_t randomFlags() {
        uint32_t flags = 0;
        for (uint32_t bit : kBlockErrorFlags)
            if (pick(3) == 0) flags |= bit;
        return flags;
    }
    Group randomGroup(uint16_t pi, uint32_t flags) {
        return Group{pi, static_cast<uint16_t>(pick(0x10000)), static_cast<uint16_t>(pick(0x10000)),
                     static_cast<uint16_t>(pick(0x10000)), flags};
    }
    std::mt19937 random_;
};

TEST(RdsSyncReferenceTest, RandomStreamsMatchTheModel) {
    allocation_hooks::reset();
    constexpr uint32_t kStreams = 400;
    size_t totalGroups = 0;
    for (uint32_t seed = 1; seed <= kStreams; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        StreamMaker maker(seed);
        const Bytes stream = maker.make(150 + maker.pick(150));
        RdsBlockSync sync;
        ReferenceSynchroniser model;
        size_t at = 0;
        while (at < stream.size()) {
            // Mostly short chunks; now and then one that makes the buffer grow.
            size_t n = maker.pick(10) == 0 ? maker.pick(3000) + 1 : maker.pick(40) + 1;
            n = std::min(n, stream.size() - at);
            const Bytes chunk(stream.begin() + static_cast<ptrdiff_t>(at),
                              stream.begin() + static_cast<ptrdiff_t>(at + n));
            at += n;
            if (maker.pick(50) == 0) {
                sync.reset();
                model.reset();
            }
            const auto got = feed(sync, chunk);
            const auto expected = model.feed(chunk);
            ASSERT_EQ(got, expected) << "at stream byte " << at;
            ASSERT_EQ(heldBytes(sync), model.held) << "at stream byte " << at;
            ASSERT_EQ(sync.pi(), model.pi) << "at stream byte " << at;
            ASSERT_EQ(static_cast<size_t>(sync.capacity()), model.capacity);
            totalGroups += got.size();
        }
    }
    // The streams are mostly good groups: the comparison is not of empty outputs.
    EXPECT_GT(totalGroups, kStreams * 50);
}

}  // namespace
}  // namespace selvor::test
