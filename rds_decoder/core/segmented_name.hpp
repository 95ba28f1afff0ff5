// A name sent in segments (the PS in four of two characters, the PTYN in two of four),
// confirmed by repetition before it is published.
//
// Each segment keeps its last clean reception and how it relates to the one before: the
// first on this station (single), the same again (repeated) or different (changed). A
// candidate name is the segments' last receptions; it is published when
// - no segment is changed: a segment that differed from its previous reception must arrive
//   the same twice (a corrupted block, or the station's next name, until it settles);
// - every segment was received after the latest change of any segment: so a name that
//   changed while some of its segments were lost never mixes with the name before;
// - enough segments were repeated: `firstQuorum` of them for the station's first name,
//   every one for a later name. A first name whose other segments arrived once each comes a
//   few groups after the lower bound instead of a whole cycle later; a station that changes
//   its name is held to the full rule, since that is where mixed names come from;
// - a segment received once lies between the repetitions of the others: one received before
//   them may be of the name before, one after them of the next.
#pragma once

#include <cstdint>
#include <cstring>

namespace tavrin {

template <int Segments, int Width>
class SegmentedName {
  public:
    static constexpr int kChars = Segments * Width;

    explicit constexpr SegmentedName(int firstQuorum) : firstQuorum_(firstQuorum) {}

    // A clean reception of `segment` (0..Segments-1): its Width bytes. True when the
    // published name changed.
    bool receive(int segment, const uint8_t *bytes) {
        const uint32_t now = ++receptions_;
        Slot &slot = slots_[segment];
        if (steady_ && std::memcmp(slot.bytes, bytes, Width) == 0) {
            // The station's own name, every segment repeated: another copy changes nothing.
            slot.at = now;
            return false;
        }
        steady_ = false;
        if (slot.kind == Kind::None) {
            slot.kind = Kind::Single;
            slot.since = now;
        } else if (std::memcmp(slot.bytes, bytes, Width) == 0) {
            slot.kind = Kind::Repeated;
        } else {
            slot.kind = Kind::Changed;
            slot.since = now;
            lastChange_ = now;
        }
        std::memcpy(slot.bytes, bytes, Width);
        slot.at = now;
        return publishIfConfirmed();
    }

    bool hasName() const { return published_; }
    // The published name, kChars bytes; meaningful when hasName().
    const uint8_t *name() const { return name_; }
    // Bit s set when segment s was last received the same twice.
    uint32_t repeatedSegments() const {
        uint32_t bits = 0;
        for (int s = 0; s < Segments; ++s)
            if (slots_[s].kind == Kind::Repeated) bits |= 1u << s;
        return bits;
    }
    const uint8_t *segmentBytes(int segment) const { return slots_[segment].bytes; }

    // Publishes a name known from elsewhere (a station heard before) until the station
    // confirms one: it does not count as the station's own, so the first-name quorum holds.
    bool offer(const uint8_t *name) {
        steady_ = false;
        if (published_ && std::memcmp(name_, name, kChars) == 0) return false;
        std::memcpy(name_, name, kChars);
        published_ = true;
        return true;
    }

    void clear() { *this = SegmentedName(firstQuorum_); }

  private:
    enum class Kind : uint8_t { None, Single, Repeated, Changed };
    struct Slot {
        uint8_t bytes[Width] = {};
        Kind kind = Kind::None;
        uint32_t at = 0;     // the last reception
        uint32_t since = 0;  // the first reception of the value held
    };

    bool publishIfConfirmed() {
        int repeated = 0;
        uint32_t verifiedSince = UINT32_MAX, verifiedUntil = 0;
        for (const Slot &slot : slots_) {
            if (slot.kind == Kind::None || slot.kind == Kind::Changed) return false;
            if (slot.at < lastChange_) return false;
            if (slot.kind == Kind::Repeated) {
                ++repeated;
                verifiedSince = slot.since < verifiedSince ? slot.since : verifiedSince;
                verifiedUntil = slot.at > verifiedUntil ? slot.at : verifiedUntil;
            }
        }
        if (repeated < (ownName_ ? Segments : firstQuorum_)) return false;
        // A segment received once counts only between the repetitions of the others: before
        // them it may be of the name before, after them of the next one.
        for (const Slot &slot : slots_)
            if (slot.kind == Kind::Single && (slot.at < verifiedSince || slot.at > verifiedUntil))
                return false;
        uint8_t candidate[kChars];
        for (int s = 0; s < Segments; ++s)
            std::memcpy(candidate + s * Width, slots_[s].bytes, Width);
        ownName_ = true;
        steady_ = repeated == Segments;
        if (published_ && std::memcmp(name_, candidate, kChars) == 0) return false;
        std::memcpy(name_, candidate, kChars);
        published_ = true;
        return true;
    }

    Slot slots_[Segments] = {};
    uint8_t name_[kChars] = {};
    uint32_t receptions_ = 0;
    uint32_t lastChange_ = 0;
    int firstQuorum_;
    bool published_ = false;
    bool ownName_ = false;  // the station confirmed a name of its own
    bool steady_ = false;   // the published name is the station's, all segments repeated
};

}  // namespace tavrin
