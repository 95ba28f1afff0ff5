#include "alternative_frequencies.hpp"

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
    return rds::decodeAfCode(code, false).kind == rds::AfCodeKind::Frequency;
}

uint32_t vhfKHz(uint8_t code) {
    return rds::decodeAfCode(code, false).kHz;
}

}  // namespace

void AlternativeFrequencies::clear() {
    const uint32_t tuned = tunedKHz_;
    *this = AlternativeFrequencies();
    tunedKHz_ = tuned;
}

bool AlternativeFrequencies::ours(uint8_t tuningCode) {
    if (tunedKHz_ != 0) return vhfKHz(tuningCode) == tunedKHz_;
    if (chosenCode_ == 0) chosenCode_ = tuningCode;
    return chosenCode_ == tuningCode;
}

void AlternativeFrequencies::add(uint32_t kHz, uint8_t flags) {
    for (int32_t i = 0; i < work_.count; ++i)
        if (work_.kHz[i] == kHz && (work_.flags[i] & RDSEX_AF_LF_MF) == (flags & RDSEX_AF_LF_MF))
            return;  // method B lists repeat their entries
    if (work_.count >= RDSEX_AF_CAPACITY) return;
    work_.kHz[work_.count] = kHz;
    work_.flags[work_.count] = flags;
    ++work_.count;
}

bool AlternativeFrequencies::counted() {
    if (remaining_ > 0) --remaining_;
    return remaining_ == 0;
}

bool AlternativeFrequencies::finish() {
    work_.complete = 1;
    if (method_ == Method::B) mergeCode_ = firstCode_;
    method_ = Method::None;
    published_ = true;
    if (std::memcmp(&view_, &work_, sizeof view_) == 0) return false;
    view_ = work_;
    return true;
}

bool AlternativeFrequencies::start(int announced, uint8_t code) {
    // A list of our tuning frequency right after another one of it continues the merge.
    const bool merging = mergeCode_ != 0 && code == mergeCode_;
    mergeCode_ = 0;
    firstCode_ = code;
    lfMfNext_ = false;
    if (merging) {
        method_ = Method::B;
        remaining_ = announced > 0 ? announced - 1 : 0;  // the count includes the tuning frequency
        work_.announced = remaining_;
        work_.complete = 0;
        return remaining_ == 0 && finish();
    }
    work_ = RdsExAfList{};
    work_.announced = announced;
    remaining_ = announced;
    if (announced > 1 && isFrequency(code)) {
        method_ = Method::Undecided;  // until the next pair
        return false;
    }
    // One AF or none, or a list that starts with an LF/MF entry: nothing tells the methods
    // apart, and method A reads it right.
    method_ = Method::A;
    work_.method = RDSEX_AF_METHOD_A;
    addCode(code);
    return remaining_ == 0 ? finish() : showProgress();
}

bool AlternativeFrequencies::tuningPair(uint8_t first, uint8_t second) const {
    // The count pair's frequency again, with another frequency (or an LF/MF entry): the
    // tuning frequency of a method B list. A frequency with a filler is method A's end.
    if (first == firstCode_) return isFrequency(second) && second != firstCode_;
    if (second == firstCode_) return isFrequency(first) || first == kLfMfFollows;
    return false;
}

bool AlternativeFrequencies::showProgress() {
    // Until a first list is complete, the longest one being collected is shown: a list that
    // never reaches its number (a station that miscounts) then stands still instead of
    // growing anew at every restart.
    if (published_ || work_.count < view_.count || std::memcmp(&view_, &work_, sizeof view_) == 0)
        return false;
    view_ = work_;
    return true;
}

void AlternativeFrequencies::addCode(uint8_t code) {
    if (remaining_ == 0) return;
    if (lfMfNext_) {
        lfMfNext_ = false;
        const rds::AfCode af = rds::decodeAfCode(code, true);
        if (af.kind == rds::AfCodeKind::Frequency) add(af.kHz, RDSEX_AF_LF_MF);
        counted();
        return;
    }
    if (code == kLfMfFollows) {
        lfMfNext_ = true;  // the pair (250, code) is one entry
        return;
    }
    const rds::AfCode af = rds::decodeAfCode(code, false);
    if (af.kind != rds::AfCodeKind::Frequency) return;  // filler and unassigned codes add nothing
    add(af.kHz, 0);
    counted();
}

void AlternativeFrequencies::addPair(uint8_t first, uint8_t second) {
    if (first == kLfMfFollows) {
        const rds::AfCode af = rds::decodeAfCode(second, true);
        if (af.kind == rds::AfCodeKind::Frequency) add(af.kHz, RDSEX_AF_LF_MF);
    } else if (first == firstCode_ && second != firstCode_ && isFrequency(second)) {
        add(vhfKHz(second), first > second ? RDSEX_AF_REGIONAL : 0);
    } else if (second == firstCode_ && first != firstCode_ && isFrequency(first)) {
        add(vhfKHz(first), first > second ? RDSEX_AF_REGIONAL : 0);
    } else {
        return;  // not a pair of this list: a list we lost the start of
    }
    counted();
}

bool AlternativeFrequencies::pair(uint8_t first, uint8_t second) {
    const int32_t thisPair = first << 8 | second;
    const bool repeated = thisPair == lastPair_;
    lastPair_ = thisPair;
    if (isCount(first)) return start(first - kCountBase, second);
    // A group that came twice names its pair once: counted again it would end the list early.
    if (repeated && (method_ == Method::A || method_ == Method::B)) return false;
    bool complete = false;
    switch (method_) {
        case Method::None:
        case Method::Skipped:
            return false;
        case Method::Undecided:
            if (tuningPair(first, second)) {
                if (!ours(firstCode_)) {
                    method_ = Method::Skipped;
                    return false;
                }
                method_ = Method::B;
                work_.method = RDSEX_AF_METHOD_B;
                work_.tuningKHz = vhfKHz(firstCode_);
                --remaining_;  // the count includes the tuning frequency
                work_.announced = remaining_;
                addPair(first, second);
            } else {
                method_ = Method::A;
                work_.method = RDSEX_AF_METHOD_A;
                addCode(firstCode_);
                addCode(first);
                addCode(second);
            }
            complete = remaining_ == 0;
            break;
        case Method::A:
            addCode(first);
            addCode(second);
            complete = remaining_ == 0;
            break;
        case Method::B:
            addPair(first, second);
            complete = remaining_ == 0;
            break;
    }
    return complete ? finish() : showProgress();
}

}  // namespace tavrin
