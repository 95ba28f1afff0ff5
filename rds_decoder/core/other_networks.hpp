// Enhanced other networks (groups 14A and 14B): what the tuned station says about the other
// networks it cross-references, kept per other network's PI.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace tavrin::rds {

// One mapped frequency of group 14A variants 5-9: while tuned to tunedKHz, the other network
// is found on otherKHz (an FM frequency for variants 5-8, LF/MF for variant 9).
struct MappedFrequency {
    uint32_t tunedKHz;
    uint32_t otherKHz;
};

// Everything known about one other network. Fields not yet received keep their "unknown"
// values: psReceived bits clear, pty/tp/ta/afAnnounced -1, the has... flags 0.
struct OtherNetwork {
    static constexpr size_t kAfCapacity = 25;  // the longest method A list
    // Tuned frequencies x mapped frequencies: a network of many transmitters maps each of
    // ours to a few of its own (BR-KLASSIK about 30 per network).
    static constexpr size_t kMappedCapacity = 64;

    uint16_t pi;
    uint8_t psBytes[8];           // raw RDS bytes by position, as broadcast (variants 0-3)
    uint8_t psReceived;           // bit k set: psBytes[k] has been received
    int8_t pty;                   // 0..31 (variant 13), -1 unknown
    int8_t tp;                    // TP(ON) 0/1 (block B of 14A and 14B), -1 unknown
    int8_t ta;                    // TA(ON) 0/1 (14A variant 13, 14B), -1 unknown
    int8_t afAnnounced;           // method A count (variant 4): 1..25, 0 "no AF exists", -1 unknown
    uint8_t afCount;              // valid entries of afKHz
    uint32_t afKHz[kAfCapacity];  // in arrival order; LF/MF entries in kHz as well
    uint8_t mappedCount;          // valid entries of mapped
    // Each pair once: those for the tuned frequency first, each group in arrival order.
    MappedFrequency mapped[kMappedCapacity];
    uint8_t hasLinkage;     // 1 once variant 12 has arrived
    uint16_t linkage;       // variant 12 block C as broadcast: b15 LA, b14 EG, b12 ILS, b11-b0 LSN
    uint8_t hasPin;         // 1 once variant 14 has arrived
    uint16_t pin;           // variant 14 block C: b15-b11 day, b10-b6 hour, b5-b0 minute
    uint8_t afPendingLfMf;  // internal: the last variant 4 code was 250, the next is LF/MF

    bool psComplete() const { return psReceived == 0xFF; }
};

// The other networks of the tuned station, in the order their PIs first arrived. Fixed
// capacity: once kCapacity networks are known, groups about further PIs are dropped (the
// first networks stay; a station's list is normally far shorter, and corrupted PIs that
// passed the checks then cannot push real networks out). Within a network the AF list and
// the mapped frequencies are sets of fixed capacity as well: entries beyond it are dropped,
// except that a mapped frequency for the tuned frequency pushes out the last one for another.
// Trivially copyable, so that a copy can be published as it stands. Not thread-safe: one
// writer (the decoding thread); readers work on copies.
class OtherNetworks {
  public:
    static constexpr size_t kCapacity = 16;

    // Decodes one group. Only groups 14A and 14B are used; any other group is ignored. Nothing
    // is taken from a block flagged in errorFlags (RDS_BLOCK_A_ERRORED ... RDS_BLOCK_D_ERRORED
    // of selvor.h): without block B or D (the other network's PI) the group is ignored; without
    // block C a 14A still gives TP(ON). A 14B whose block C (the tuned network's PI) differs
    // from block A, both intact, is a corrupted group and ignored. A PI(ON) of 0 is ignored.
    // Returns true when anything stored changed.
    bool decode(uint16_t blockA, uint16_t blockB, uint16_t blockC, uint16_t blockD,
                uint32_t errorFlags);

    // Forgets every network (a retune: the new station has its own list); keeps the tuned
    // frequency.
    void clear();

    // The tuned frequency in kHz (0 unknown): its mapped frequencies are kept first.
    void setTunedFrequency(uint32_t kHz) { tunedKHz_ = kHz; }
    uint32_t tunedFrequency() const { return tunedKHz_; }

    size_t count() const { return count_; }
    // Network i in arrival order, i < count(); otherwise the behaviour is undefined.
    const OtherNetwork &at(size_t i) const { return networks_[i]; }
    // The network with this PI, or nullptr. The pointer stays valid until clear() or the
    // object's end.
    const OtherNetwork *find(uint16_t pi) const;

  private:
    OtherNetwork *findOrAdd(uint16_t pi, bool *changed);
    bool decodeVariant(OtherNetwork &n, unsigned variant, uint16_t blockC);
    bool addMapped(OtherNetwork &n, MappedFrequency pair) const;

    OtherNetwork networks_[kCapacity] = {};
    size_t count_ = 0;
    uint32_t tunedKHz_ = 0;
};

static_assert(std::is_trivially_copyable_v<OtherNetwork>);
static_assert(std::is_trivially_copyable_v<OtherNetworks>);

}  // namespace tavrin::rds
