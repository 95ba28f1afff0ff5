#include "other_networks.hpp"

#include <selvor.h>

#include "bit_field.hpp"

namespace tavrin::rds {
namespace {

constexpr uint32_t kGroup14A = 28;
constexpr uint32_t kGroup14B = 29;

// AF codes (the RDS standard's table): 1..204 FM, 224 "no AF", 225..249 a count, 250 "an
// LF/MF code follows"; the filler 205 and the unassigned codes carry nothing.
constexpr uint8_t kNoAfCode = 224;
constexpr uint8_t kFirstCountCode = 225;
constexpr uint8_t kLastCountCode = 249;
constexpr uint8_t kLfMfFollowsCode = 250;

// 0 where the code is no FM frequency.
constexpr uint32_t fmKHz(uint8_t code) {
    return code >= 1 && code <= 204 ? 87500u + 100u * code : 0u;
}

// The LF/MF table (9 kHz raster); 0 where the code is undefined.
constexpr uint32_t lfMfKHz(uint8_t code) {
    if (code >= 1 && code <= 15) return 144u + 9u * code;
    if (code >= 16 && code <= 135) return 387u + 9u * code;
    return 0u;
}

static_assert(fmKHz(1) == 87600 && fmKHz(204) == 107900 && fmKHz(205) == 0);
static_assert(lfMfKHz(1) == 153 && lfMfKHz(15) == 279 && lfMfKHz(16) == 531);
static_assert(lfMfKHz(135) == 1602 && lfMfKHz(136) == 0);

template <typename T>
bool store(T &field, T value) {
    if (field == value) return false;
    field = value;
    return true;
}

bool addAf(OtherNetwork &n, uint32_t kHz) {
    if (kHz == 0) return false;
    for (size_t i = 0; i < n.afCount; ++i) {
        if (n.afKHz[i] == kHz) return false;
    }
    // A list whose count is known holds no more than that; the rest is another list's.
    const size_t limit =
        n.afAnnounced > 0 ? static_cast<size_t>(n.afAnnounced) : OtherNetwork::kAfCapacity;
    if (n.afCount >= limit) return false;
    n.afKHz[n.afCount++] = kHz;
    return true;
}

// One code of a method A list, in broadcast order.
bool addAfCode(OtherNetwork &n, uint8_t code) {
    if (n.afPendingLfMf != 0) {
        n.afPendingLfMf = 0;
        return addAf(n, lfMfKHz(code));
    }
    if (code == kLfMfFollowsCode) {
        n.afPendingLfMf = 1;
        return false;
    }
    if (code == kNoAfCode || (code >= kFirstCountCode && code <= kLastCountCode)) {
        const auto count = static_cast<int8_t>(code - kNoAfCode);
        if (count == n.afAnnounced) return false;  // the same list coming round again
        // A different count is a different list: start it afresh.
        n.afAnnounced = count;
        n.afCount = 0;
        return true;
    }
    return addAf(n, fmKHz(code));
}

OtherNetwork unknownNetwork(uint16_t pi) {
    OtherNetwork n{};
    n.pi = pi;
    n.pty = -1;
    n.tp = -1;
    n.ta = -1;
    n.afAnnounced = -1;
    return n;
}

}  // namespace

bool OtherNetworks::decode(uint16_t blockA, uint16_t blockB, uint16_t blockC, uint16_t blockD,
                           uint32_t errorFlags) {
    if ((errorFlags & (RDS_BLOCK_B_ERRORED | RDS_BLOCK_D_ERRORED)) != 0) return false;
    const auto code = static_cast<uint32_t>(bitField(blockB, 11, 5));
    if (code != kGroup14A && code != kGroup14B) return false;
    if (blockD == 0) return false;
    // A 14B repeats the tuned PI in block C; where it does not, the group is corrupted.
    constexpr uint32_t kBothPis = RDS_BLOCK_A_ERRORED | RDS_BLOCK_C_ERRORED;
    if (code == kGroup14B && (errorFlags & kBothPis) == 0 && blockA != blockC) return false;
    bool changed = false;
    OtherNetwork *n = findOrAdd(blockD, &changed);
    if (n == nullptr) return false;
    changed |= store(n->tp, static_cast<int8_t>(bitAt(blockB, 4)));
    if (code == kGroup14B) {
        // Block C is the tuned network's PI: nothing more about the other network.
        changed |= store(n->ta, static_cast<int8_t>(bitAt(blockB, 3)));
        return changed;
    }
    if ((errorFlags & RDS_BLOCK_C_ERRORED) != 0) return changed;
    changed |= decodeVariant(*n, static_cast<unsigned>(bitField(blockB, 0, 4)), blockC);
    return changed;
}

bool OtherNetworks::decodeVariant(OtherNetwork &n, unsigned variant, uint16_t blockC) {
    const auto high = static_cast<uint8_t>(blockC >> 8);
    const auto low = static_cast<uint8_t>(blockC & 0xFFu);
    switch (variant) {
        case 0:
        case 1:
        case 2:
        case 3: {
            const unsigned at = 2 * variant;
            const auto received = static_cast<uint8_t>(n.psReceived | (3u << at));
            bool changed = store(n.psBytes[at], high);
            changed |= store(n.psBytes[at + 1], low);
            changed |= store(n.psReceived, received);
            return changed;
        }
        case 4: {
            bool changed = addAfCode(n, high);
            changed |= addAfCode(n, low);
            return changed;
        }
        case 5:
        case 6:
        case 7:
        case 8:
            return addMapped(n, {fmKHz(high), fmKHz(low)});
        case 9:
            return addMapped(n, {fmKHz(high), lfMfKHz(low)});
        case 12: {
            bool changed = store(n.linkage, blockC);
            changed |= store(n.hasLinkage, uint8_t{1});
            return changed;
        }
        case 13: {
            bool changed = store(n.pty, static_cast<int8_t>(bitField(blockC, 11, 5)));
            changed |= store(n.ta, static_cast<int8_t>(bitAt(blockC, 0)));
            return changed;
        }
        case 14: {
            bool changed = store(n.pin, blockC);
            changed |= store(n.hasPin, uint8_t{1});
            return changed;
        }
        default:  // 10, 11 unallocated; 15 the broadcaster's own
            return false;
    }
}

bool OtherNetworks::addMapped(OtherNetwork &n, MappedFrequency pair) const {
    if (pair.tunedKHz == 0 || pair.otherKHz == 0) return false;
    // Stations repeat their pairs far more often than they add one: the look-up first.
    for (size_t i = 0; i < n.mappedCount; ++i)
        if (n.mapped[i].otherKHz == pair.otherKHz && n.mapped[i].tunedKHz == pair.tunedKHz)
            return false;
    size_t ours = 0;  // entries for the tuned frequency, at the front
    while (tunedKHz_ != 0 && ours < n.mappedCount && n.mapped[ours].tunedKHz == tunedKHz_) ++ours;
    const bool forTuned = tunedKHz_ != 0 && pair.tunedKHz == tunedKHz_;
    size_t at = forTuned ? ours : n.mappedCount;
    if (at >= OtherNetwork::kMappedCapacity) return false;
    size_t last = n.mappedCount;
    if (last == OtherNetwork::kMappedCapacity) --last;  // the last one for another goes
    for (size_t i = last; i > at; --i) n.mapped[i] = n.mapped[i - 1];
    n.mapped[at] = pair;
    if (n.mappedCount < OtherNetwork::kMappedCapacity) ++n.mappedCount;
    return true;
}

OtherNetwork *OtherNetworks::findOrAdd(uint16_t pi, bool *changed) {
    for (size_t i = 0; i < count_; ++i) {
        if (networks_[i].pi == pi) return &networks_[i];
    }
    if (count_ >= kCapacity) return nullptr;
    networks_[count_] = unknownNetwork(pi);
    *changed = true;
    return &networks_[count_++];
}

const OtherNetwork *OtherNetworks::find(uint16_t pi) const {
    for (size_t i = 0; i < count_; ++i) {
        if (networks_[i].pi == pi) return &networks_[i];
    }
    return nullptr;
}

void OtherNetworks::clear() {
    for (OtherNetwork &n : networks_) n = OtherNetwork{};
    count_ = 0;  // the tuned frequency stays: it is the receiver's, not the station's
}

}  // namespace tavrin::rds
