#include "alternative_frequencies.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "reference_tables.hpp"

namespace tavrin {
namespace {

constexpr uint8_t kCountBase = 224;
constexpr uint8_t kLastCount = 249;
constexpr uint8_t kLfMfFollows = 250;

bool isCount(uint8_t code) {
    return code >= kCountBase && code <= kLastCount;
}

bool isFrequency(uint8_t code) {
    return rds::decodeVhfAfCode(code).kind == rds::AfCodeKind::Frequency;
}

uint32_t vhfKHz(uint8_t code) {
    return rds::decodeVhfAfCode(code).kHz;
}

int members(uint32_t bits) {
    return std::popcount(bits);
}

// The same entries, in any order.
bool sameSet(const RdsExAfList &a, const RdsExAfList &b) {
    if (a.count != b.count) return false;
    for (int32_t i = 0; i < a.count; ++i) {
        bool found = false;
        for (int32_t j = 0; j < b.count && !found; ++j)
            found = a.kHz[i] == b.kHz[j] && a.flags[i] == b.flags[j];
        if (!found) return false;
    }
    return true;
}

}  // namespace

void AlternativeFrequencies::clear() {
    const uint32_t tuned = tunedKHz_;
    *this = AlternativeFrequencies();
    tunedKHz_ = tuned;
}

bool AlternativeFrequencies::ours(uint8_t tuningCode) {
    if (tunedKHz_ != 0) return vhfKHz(tuningCode) == tunedKHz_;
    return bCode_ == 0 || bCode_ == tuningCode;
}

bool AlternativeFrequencies::pair(uint8_t first, uint8_t second) {
    const int32_t thisPair = first << 8 | second;
    const bool repeated = thisPair == lastPair_;
    lastPair_ = thisPair;
    // A group that came twice names its pair once.
    if (repeated) return false;
    if (isCount(first)) {
        end();
        start(first - kCountBase, second);
        return publish();
    }
    switch (reading_) {
        case Reading::None:
        case Reading::Ignored:
            return false;
        case Reading::Undecided:
            dirty_ = true;
            if (tuningPair(first, second)) {
                methodB_ = true;
                if (!ours(firstCode_)) {
                    reading_ = Reading::Ignored;
                    break;
                }
                beginB();
                if (reading_ == Reading::B) addPair(first, second);
            } else if (methodB_) {
                // Every pair of a method B list holds its tuning frequency: this list's count
                // pair was lost, and the count pair read belongs to another.
                reading_ = Reading::Ignored;
            } else {
                reading_ = Reading::A;
                addCode(firstCode_);
                addCode(first);
                addCode(second);
            }
            break;
        case Reading::A:
            addCode(first);
            addCode(second);
            break;
        case Reading::B:
            addPair(first, second);
            break;
    }
    return publish();
}

void AlternativeFrequencies::start(int announced, uint8_t code) {
    dirty_ = true;
    announced_ = announced;
    firstCode_ = code;
    lfMfNext_ = false;
    aCodes_ = 0;
    bCurrent_ = -1;
    aWork_ = RdsExAfList{};
    aWork_.method = RDSEX_AF_METHOD_A;
    aWork_.announced = announced;
    if (methodB_ && isFrequency(code) && ours(code)) {
        beginB();  // one of our lists, known by its count pair even when no pair follows
        return;
    }
    if (isFrequency(code) && (announced > 1 || (methodB_ && announced == 1))) {
        reading_ = Reading::Undecided;  // until the next pair
        return;
    }
    if (methodB_) {
        reading_ = Reading::Ignored;  // a list of no tuning frequency: none of ours
        return;
    }
    // One AF or none, or a list that starts with an LF/MF entry: only method A reads so.
    reading_ = Reading::A;
    if (announced == 0) {
        aShown_ = aWork_;  // "no AF exists": complete as it stands
        aShown_.complete = 1;
        aComplete_ = true;
        return;
    }
    addCode(code);
}

void AlternativeFrequencies::end() {
    dirty_ = true;
    if (reading_ == Reading::A) {
        // Ended with every code received: a frequency the station lists twice counts once.
        if (aWork_.count < announced_ && aCodes_ == announced_) {
            aShown_ = aWork_;
            aShown_.complete = 1;
            aComplete_ = true;
        }
    } else if (reading_ == Reading::B && bCurrent_ >= 0) {
        bLists_[bCurrent_].ended = true;
    }
    reading_ = Reading::None;
}

bool AlternativeFrequencies::tuningPair(uint8_t first, uint8_t second) const {
    // The count pair's frequency again, with another frequency: the tuning frequency of a
    // method B list. A frequency with a filler is method A's end.
    if (first == firstCode_) return isFrequency(second) && second != firstCode_;
    if (second == firstCode_) return isFrequency(first);
    return false;
}

void AlternativeFrequencies::addCode(uint8_t code) {
    if (aWork_.count >= announced_) return;  // complete: what follows is the next cycle's
    uint32_t kHz = 0;
    uint8_t flags = 0;
    if (lfMfNext_) {
        lfMfNext_ = false;
        const rds::AfCode af = rds::decodeAfCode(code, true);
        if (af.kind != rds::AfCodeKind::Frequency) return;
        kHz = af.kHz;
        flags = RDSEX_AF_LF_MF;
    } else if (code == kLfMfFollows) {
        lfMfNext_ = true;  // the pair (250, code) is one entry
        return;
    } else {
        const rds::AfCode af = rds::decodeVhfAfCode(code);
        if (af.kind != rds::AfCodeKind::Frequency) return;  // filler and unassigned: nothing
        kHz = af.kHz;
    }
    ++aCodes_;
    for (int32_t i = 0; i < aWork_.count; ++i)
        if (aWork_.kHz[i] == kHz && aWork_.flags[i] == flags) return;
    aWork_.kHz[aWork_.count] = kHz;
    aWork_.flags[aWork_.count] = flags;
    ++aWork_.count;
    if (aWork_.count == announced_) {
        // The same list again in another order keeps the order shown.
        if (aComplete_ && sameSet(aWork_, aShown_)) return;
        aShown_ = aWork_;
        aShown_.complete = 1;
        aComplete_ = true;
        dirty_ = true;
    } else if (!aComplete_ && aWork_.count > aShown_.count) {
        // Until a list is complete the longest one stands: a list that never reaches its
        // number then stays instead of growing anew at every restart.
        aShown_ = aWork_;
        dirty_ = true;
    }
}

void AlternativeFrequencies::beginB() {
    dirty_ = true;
    if (bCode_ == 0) bCode_ = firstCode_;
    reading_ = Reading::Ignored;
    for (int i = 0; i < bListCount_; ++i) {
        if (bLists_[i].announced == announced_) {
            bCurrent_ = i;
            reading_ = Reading::B;
            return;
        }
    }
    if (bListCount_ == kMaxBLists) return;
    bLists_[bListCount_] = BList{static_cast<uint8_t>(announced_), false, 0};
    bCurrent_ = bListCount_++;
    reading_ = Reading::B;
}

void AlternativeFrequencies::addPair(uint8_t first, uint8_t second) {
    BList &list = bLists_[bCurrent_];
    // A list holds no more than N AFs: beyond, the pairs are another list's whose count pair
    // was lost.
    if (members(list.members) >= list.announced) return;
    uint8_t other = 0;
    if (first == firstCode_ && second != firstCode_ && isFrequency(second))
        other = second;
    else if (second == firstCode_ && first != firstCode_ && isFrequency(first))
        other = first;
    else
        return;  // not a pair of this list (an LF/MF entry cannot pair with it either)
    const uint32_t kHz = vhfKHz(other);
    const uint8_t flags = first > second ? RDSEX_AF_REGIONAL : 0;
    int i = 0;
    while (i < bCount_ && bKHz_[i] != kHz) ++i;
    if (i == bCount_) {
        if (bCount_ == RDSEX_AF_CAPACITY) return;
        bKHz_[i] = kHz;
        bFlags_[i] = flags;
        ++bCount_;
        dirty_ = true;
    } else if (flags == 0 && bFlags_[i] != 0) {
        bFlags_[i] = 0;  // one list saying "same programme" is enough to use it as such
        dirty_ = true;
    }
    const uint32_t member = uint32_t{1} << i;
    if ((list.members & member) == 0) dirty_ = true;
    list.members |= member;
}

int AlternativeFrequencies::expected(const BList &list) {
    const int n = list.announced;
    if (n % 2 == 1 && members(list.members) <= (n - 1) / 2) return (n - 1) / 2;
    return n;
}

bool AlternativeFrequencies::complete(const BList &list) {
    const int held = members(list.members);
    // (N - 1) / 2 AFs may still be the start of N: decided when the list ends.
    return held >= list.announced || (list.ended && held == expected(list));
}

RdsExAfList AlternativeFrequencies::methodBView() const {
    RdsExAfList v{};
    if (bCode_ == 0) return v;
    v.method = RDSEX_AF_METHOD_B;
    v.tuningKHz = vhfKHz(bCode_);
    v.count = bCount_;
    std::copy_n(bKHz_, bCount_, v.kHz);
    std::copy_n(bFlags_, bCount_, v.flags);
    int missing = 0;
    bool all = bListCount_ > 0;
    for (int i = 0; i < bListCount_; ++i) {
        missing += std::max(0, expected(bLists_[i]) - members(bLists_[i].members));
        all = all && complete(bLists_[i]);
    }
    v.announced = bCount_ + missing;
    v.complete = all ? 1 : 0;
    return v;
}

bool AlternativeFrequencies::publish() {
    // Most pairs repeat what the lists already hold: nothing to rebuild then.
    if (!dirty_) return false;
    dirty_ = false;
    const RdsExAfList next = methodB_ ? methodBView() : aShown_;
    if (std::memcmp(&next, &view_, sizeof next) == 0) return false;
    view_ = next;
    return true;
}

}  // namespace tavrin
