// RDS block synchroniser: cuts the stack's raw byte stream (3 bytes a block, 12 a group) into
// checked groups. Not thread-safe: the notifier calls it under its lock.
#pragma once

#include <selvor.h>

#include <cstdint>

namespace selvor {

// The RDS buffer's size at creation.
inline constexpr int32_t kRdsInitialCapacity = 2048;
// pi() while the synchroniser is searching.
inline constexpr uint32_t kRdsNotSynchronised = 0xFFFF;

class RdsBlockSync {
  public:
    // Check usable() afterwards: construction does not fail loudly when memory is short.
    RdsBlockSync();
    ~RdsBlockSync();
    RdsBlockSync(const RdsBlockSync &) = delete;
    RdsBlockSync &operator=(const RdsBlockSync &) = delete;

    // False when the buffer could not be allocated; such a synchroniser holds nothing and
    // cuts nothing.
    bool usable() const { return buffer_ != nullptr; }

    // Appends count bytes and writes every group now complete to out (room for held() / 12
    // groups, held() after the append); returns the number written. When the buffer cannot
    // grow, the chunk is dropped and 0 is returned.
    int feed(const uint8_t *bytes, int count, RdsGroupRecord *out);
    // The two halves of feed. append is false (nothing changed) when the buffer cannot grow.
    // cut with out null cuts the groups and discards them.
    bool append(const uint8_t *bytes, int count);
    int cut(RdsGroupRecord *out);
    // Forgets the held bytes and the station: searching again.
    void reset();
    // Locked onto pi as if a search had found it, so that a whole group of that block A comes
    // out at once (for tests and benchmarks that start on a station).
    void lockTo(uint16_t pi) { pi_ = pi; }

    // The group checks of the search, on the 12 bytes at at (sameBlockA: at and the group
    // after it). checkGroupStatus stores the group's RDS_BLOCK_x_ERRORED flags when it
    // accepts the status bytes.
    static bool checkGroupStatus(const uint8_t *at, uint32_t *flags);
    static bool sameBlockA(const uint8_t *at);

    const uint8_t *heldBytes() const { return buffer_; }
    int32_t held() const { return held_; }
    int32_t capacity() const { return capacity_; }
    uint32_t pi() const { return pi_; }

  private:
    const uint8_t *findNextGroup(const uint8_t *from, uint32_t *flags);

    uint8_t *buffer_ = nullptr;
    int32_t held_ = 0;
    int32_t capacity_ = 0;
    uint32_t pi_ = kRdsNotSynchronised;
};

}  // namespace selvor
