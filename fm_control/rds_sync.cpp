// The search and the locked scan of the RDS block synchroniser.
#include "rds_sync.hpp"

#include <fms_api.h>

#include <cstring>
#include <limits>

#include "allocation.hpp"

namespace selvor {
namespace {

constexpr ptrdiff_t kGroupBytes = FMS_RDS_BYTES_PER_GROUP;
// Offsets of the four blocks within a group, and of the parts of a block.
constexpr ptrdiff_t kBlockB = 1 * FMS_RDS_BYTES_PER_BLOCK;
constexpr ptrdiff_t kBlockC = 2 * FMS_RDS_BYTES_PER_BLOCK;
constexpr ptrdiff_t kBlockD = 3 * FMS_RDS_BYTES_PER_BLOCK;
constexpr ptrdiff_t kDataHigh = FMS_RDS_DATA_HIGH;
constexpr ptrdiff_t kDataLow = FMS_RDS_DATA_LOW;
constexpr ptrdiff_t kStatusByte = FMS_RDS_STATUS;
// A search hit needs two accepted groups and the block-A data of a third.
constexpr ptrdiff_t kSearchWindow = 2 * kGroupBytes + 2;
// What a fruitless search keeps: one byte short of a window, so the next chunk completes it.
constexpr int32_t kSearchCarry = kSearchWindow - 1;
constexpr int32_t kGrowthSlack = 16;
constexpr uint16_t kGroupRecordSize = sizeof(RdsGroupRecord);

// Status bytes A, B, C, D packed high to low, all four blocks clean.
constexpr uint32_t kCleanStatusWord =
    FMS_RDS_BLOCK_A << 24 | FMS_RDS_BLOCK_B << 16 | FMS_RDS_BLOCK_C << 8 | FMS_RDS_BLOCK_D;
static_assert(kCleanStatusWord == 0x20212224);
// The error bit of each status byte, and every other bit.
constexpr uint32_t kErrorBits = FMS_RDS_BLOCK_ERROR * 0x01010101u;
constexpr uint32_t kIgnoreErrorBits = ~kErrorBits;
// (word >> 2) moves each byte's error bit to bit 1 of the same byte.
constexpr unsigned kErrorBitShift = 2;
constexpr uint32_t kErrorFlagBits = kErrorBits >> kErrorBitShift;
static_assert(kErrorFlagBits == (RDS_BLOCK_A_ERRORED | RDS_BLOCK_B_ERRORED | RDS_BLOCK_C_ERRORED |
                                 RDS_BLOCK_D_ERRORED));

inline uint16_t blockValue(const uint8_t *block) {
    return static_cast<uint16_t>((block[kDataHigh] << 8) | block[kDataLow]);
}

// The four status bytes, A in the high byte.
inline uint32_t statusWord(const uint8_t *group) {
    return (static_cast<uint32_t>(group[kStatusByte]) << 24) |
           (static_cast<uint32_t>(group[kBlockB + kStatusByte]) << 16) |
           (static_cast<uint32_t>(group[kBlockC + kStatusByte]) << 8) |
           static_cast<uint32_t>(group[kBlockD + kStatusByte]);
}

// Accepted: exactly the clean word, or the clean word once the error bits are ignored. The
// first is a case of the second, so one test covers both.
inline bool statusAccepted(uint32_t word) {
    return (word & kIgnoreErrorBits) == kCleanStatusWord;
}

// 0 for the clean word, whose bytes have no error bit.
inline uint32_t errorFlags(uint32_t word) {
    return (word >> kErrorBitShift) & kErrorFlagBits;
}

inline void writeGroup(RdsGroupRecord *entry, const uint8_t *group, uint32_t flags) {
    entry->size = kGroupRecordSize;
    entry->blockA = blockValue(group);
    entry->blockB = blockValue(group + kBlockB);
    entry->blockC = blockValue(group + kBlockC);
    entry->blockD = blockValue(group + kBlockD);
    entry->errorFlags = flags;
}

}  // namespace

RdsBlockSync::RdsBlockSync()
    : buffer_(static_cast<uint8_t *>(allocateBytes(kRdsInitialCapacity))),
      // A buffer that could not be made holds nothing.
      capacity_(buffer_ != nullptr ? kRdsInitialCapacity : 0) {}

RdsBlockSync::~RdsBlockSync() {
    freeMemory(buffer_);
}

bool RdsBlockSync::checkGroupStatus(const uint8_t *at, uint32_t *flags) {
    const uint32_t word = statusWord(at);
    if (!statusAccepted(word)) return false;
    *flags = errorFlags(word);
    return true;
}

bool RdsBlockSync::sameBlockA(const uint8_t *at) {
    return at[kDataHigh] == at[kGroupBytes + kDataHigh] &&
           at[kDataLow] == at[kGroupBytes + kDataLow];
}

void RdsBlockSync::reset() {
    pi_ = kRdsNotSynchronised;
    held_ = 0;
}

const uint8_t *RdsBlockSync::findNextGroup(const uint8_t *from, uint32_t *flags) {
    uint8_t *const start = buffer_;
    const ptrdiff_t held = held_;
    ptrdiff_t p = from - start;

    if (pi_ != kRdsNotSynchronised) {
        // Locked: the next group with the remembered block A; anything in between is passed
        // over without losing the lock.
        for (ptrdiff_t q = p; q <= held - kGroupBytes; ++q) {
            if (blockValue(start + q) == pi_ && checkGroupStatus(start + q, flags)) {
                return start + q;
            }
        }
        const ptrdiff_t rest = held - p;
        if (rest < kSearchWindow) {
            // Too short to tell a lost lock from a group still arriving: keep it.
            std::memmove(start, start + p, static_cast<size_t>(rest));
            held_ = static_cast<int32_t>(rest);
            return nullptr;
        }
        pi_ = kRdsNotSynchronised;
    }

    // Searching: two accepted groups in a row and a third block A, all with equal block A.
    for (ptrdiff_t q = p; q <= held - kSearchWindow; ++q) {
        const uint8_t *at = start + q;
        uint32_t hitFlags = 0;
        uint32_t secondFlags = 0;
        if (sameBlockA(at) && checkGroupStatus(at, &hitFlags) && sameBlockA(at + kGroupBytes) &&
            checkGroupStatus(at + kGroupBytes, &secondFlags)) {
            pi_ = blockValue(at);
            *flags = hitFlags;
            return at;
        }
    }
    if (held > kSearchWindow) {
        std::memmove(start, start + held - kSearchCarry, kSearchCarry);
        held_ = kSearchCarry;
    } else if (p > 0) {
        // Only after a hit whose block A equals the not-synchronised marker: the bytes
        // before p were output already and must not come out a second time.
        std::memmove(start, start + p, static_cast<size_t>(held - p));
        held_ = static_cast<int32_t>(held - p);
    }
    return nullptr;
}

bool RdsBlockSync::append(const uint8_t *bytes, int count) {
    if (count <= 0) return true;
    if (buffer_ == nullptr || bytes == nullptr) return false;
    const int64_t needed = static_cast<int64_t>(held_) + count;
    if (needed > capacity_) {
        const int64_t capacity = needed + kGrowthSlack;
        if (capacity > std::numeric_limits<int32_t>::max()) return false;
        auto *grown = static_cast<uint8_t *>(allocateBytes(static_cast<size_t>(capacity)));
        // Out of memory: the chunk is dropped and the held bytes stay as they were.
        if (grown == nullptr) return false;
        std::memcpy(grown, buffer_, static_cast<size_t>(held_));
        freeMemory(buffer_);
        buffer_ = grown;
        capacity_ = static_cast<int32_t>(capacity);
    }
    std::memcpy(buffer_ + held_, bytes, static_cast<size_t>(count));
    held_ += count;
    return true;
}

int RdsBlockSync::cut(RdsGroupRecord *out) {
    if (buffer_ == nullptr) return 0;
    const uint8_t *p = buffer_;
    const uint8_t *const end = buffer_ + held_;
    int written = 0;
    while (end - p >= kGroupBytes) {
        // Locked onto a clean stream every group starts where the last one ended: the first
        // position that findNextGroup's locked scan would test, tested here without the call.
        if (pi_ != kRdsNotSynchronised) {
            const uint32_t pi = pi_;
            while (end - p >= kGroupBytes) {
                const uint32_t word = statusWord(p);
                if (blockValue(p) != pi || !statusAccepted(word)) break;
                if (out != nullptr) writeGroup(out + written, p, errorFlags(word));
                ++written;
                p += kGroupBytes;
            }
            if (end - p < kGroupBytes) break;
        }
        uint32_t flags = 0;
        const uint8_t *group = findNextGroup(p, &flags);
        if (group == nullptr) return written;  // findNextGroup compacted the buffer
        if (out != nullptr) writeGroup(out + written, group, flags);
        ++written;
        p = group + kGroupBytes;
    }
    const ptrdiff_t rest = end - p;
    std::memmove(buffer_, p, static_cast<size_t>(rest));
    held_ = static_cast<int32_t>(rest);
    return written;
}

int RdsBlockSync::feed(const uint8_t *bytes, int count, RdsGroupRecord *out) {
    if (!append(bytes, count)) return 0;
    return cut(out);
}

}  // namespace selvor
