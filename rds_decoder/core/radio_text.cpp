/*
 * Assembles radiotext from 2A and 2B segments and decides when it is complete. Both entry points
 * follow one order: adopt resets the state for a new flag or version, a segment 0 closes the
 * previous cycle, noteRepeat compares the new bytes with the held ones, store writes them, and
 * checkComplete looks for a finished text. closeCycle and checkComplete both hand over to
 * setComplete, which alone replaces the complete text and advances its serial.
 */
#include "radio_text.hpp"

#include <bit>
#include <cstring>

#include "bit_field.hpp"

namespace tavrin {
namespace {

constexpr int kSegments = 16;

int positionsOf(int version) {
    return version == 0 ? RadioText::kChars : RadioText::kChars / 2;
}

int charsPerSegment(int version) {
    return version == 0 ? 4 : 2;
}

}  // namespace

// Resets only what belongs to the text in progress; the last complete text stays available until
// setComplete replaces it. Setting lastCycleLength_ to -1 is enough to invalidate lastCycle_,
// since no real length equals it.
bool RadioText::adopt(int abFlag, int version) {
    if (view_.started != 0 && view_.abFlag == abFlag && view_.version == version) return false;
    const bool dropped = view_.received != 0;
    std::memset(view_.bytes, 0, sizeof view_.bytes);
    view_.received = 0;
    view_.abFlag = static_cast<uint8_t>(abFlag);
    view_.version = static_cast<uint8_t>(version);
    view_.started = 1;
    cycleSegments_ = 0;
    usedSegments_ = 0;
    repeatedSegments_ = 0;
    endMarks_ = 0;
    lastCycleLength_ = -1;
    return dropped;
}

bool RadioText::store(int position, uint8_t byte) {
    const uint64_t bit = uint64_t{1} << position;
    // A first arrival counts as a change even when the byte is zero, like the cleared buffer.
    const bool changed = (view_.received & bit) == 0 || view_.bytes[position] != byte;
    view_.bytes[position] = byte;
    view_.received |= bit;
    // Overwriting an end mark with another byte also removes its bit, so an old mark can't cut the
    // text short.
    endMarks_ = byte == kEndMark ? endMarks_ | bit : endMarks_ & ~bit;
    return changed;
}

// Has to run before store, or the segment would be compared with itself. For width 4 and segment 3
// the position is 12 and the mask 0xF000. A reception that differs clears the segment's bit, so it
// must arrive alike again to count as repeated.
bool RadioText::noteRepeat(int segment, int width, const uint8_t *bytes) {
    const int position = width * segment;
    const uint64_t positions = ((uint64_t{1} << width) - 1) << position;
    const bool held = (view_.received & positions) == positions;
    const bool same = held && std::memcmp(view_.bytes + position, bytes, width) == 0;
    const auto bit = static_cast<uint16_t>(1u << segment);
    const bool newly = same && (repeatedSegments_ & bit) == 0;
    repeatedSegments_ =
        static_cast<uint16_t>(same ? repeatedSegments_ | bit : repeatedSegments_ & ~bit);
    return newly;
}

bool RadioText::setComplete(int length) {
    const bool sameFlag = view_.hasComplete != 0 && view_.completeAbFlag == view_.abFlag &&
                          view_.completeVersion == view_.version;
    if (sameFlag && view_.completeLength == length &&
        std::memcmp(view_.complete, view_.bytes, static_cast<size_t>(length)) == 0)
        return false;
    // Under an unchanged flag each differing byte needs its segment repeated: with width 4, a
    // difference at position 9 depends on segment 2. When the new text is longer, its extra bytes
    // are compared with the zeros behind the old one.
    if (sameFlag) {
        const int width = charsPerSegment(view_.version);
        for (int p = 0; p < length; ++p)
            if (view_.bytes[p] != view_.complete[p] &&
                (repeatedSegments_ & (1u << (p / width))) == 0)
                return false;  // a changed segment seen once
    }
    std::memset(view_.complete, 0, sizeof view_.complete);
    std::memcpy(view_.complete, view_.bytes, static_cast<size_t>(length));
    view_.completeLength = static_cast<uint8_t>(length);
    view_.completeAbFlag = view_.abFlag;
    view_.completeVersion = view_.version;
    view_.hasComplete = 1;
    ++completeSerial_;
    return true;
}

bool RadioText::checkComplete() {
    const int positions = positionsOf(view_.version);
    // A shift by 64 is undefined in C++, so the full mask is written out here and again below.
    const uint64_t all = positions == kChars ? ~uint64_t{0} : (uint64_t{1} << positions) - 1;
    const uint64_t marks = endMarks_ & all;
    // Up to the first end mark, or all positions, with no gap before.
    const int end = marks != 0 ? std::countr_zero(marks) : positions;
    // An end mark at position 12 gives 0xFFF: positions 0 to 11 must be present, and the mark
    // itself is not part of the text. A mark at position 0 completes an empty text.
    const uint64_t wanted = end == kChars ? ~uint64_t{0} : (uint64_t{1} << end) - 1;
    if ((view_.received & wanted) != wanted) return false;
    return setComplete(end);
}

bool RadioText::closeCycle() {
    const int width = charsPerSegment(view_.version);
    // usedSegments_ lasts over cycles, so a cycle that lacks the highest segment is not mistaken
    // for a shorter text. With segments 0 and 2 used, used is 3 and wanted is 0b111: segment 1 is
    // required too.
    const int used = usedSegments_ == 0 ? 0 : std::bit_width(usedSegments_);
    const uint16_t wanted = static_cast<uint16_t>((1u << used) - 1u);
    bool changed = false;
    if (used > 0 && (cycleSegments_ & wanted) == wanted) {
        int length = used * width;
        // A text that ends at its mark is that long, whichever rule completes it.
        for (int p = 0; p < length; ++p)
            if (view_.bytes[p] == kEndMark) {
                length = p;
                break;
            }
        if (lastCycleLength_ == length &&
            std::memcmp(lastCycle_, view_.bytes, static_cast<size_t>(length)) == 0)
            changed = setComplete(length);
        std::memcpy(lastCycle_, view_.bytes, static_cast<size_t>(length));
        lastCycleLength_ = length;
    } else {
        // A cycle with a gap breaks the run; two further whole cycles are then needed.
        lastCycleLength_ = -1;
    }
    cycleSegments_ = 0;
    return changed;
}

bool RadioText::segment2A(int abFlag, int segment, uint16_t blockC, uint16_t blockD, bool cClean,
                          bool dClean) {
    if (segment < 0 || segment >= kSegments || (!cClean && !dClean)) return false;
    bool changed = adopt(abFlag, 0);
    // Closed before the new bytes are stored, because closeCycle reads the finished cycle out of
    // view_.bytes.
    if (segment == 0) changed |= closeCycle();
    const int position = 4 * segment;
    bool repeated = false;
    if (cClean && dClean) {
        const uint8_t bytes[4] = {
            static_cast<uint8_t>(highByte(blockC)), static_cast<uint8_t>(lowByte(blockC)),
            static_cast<uint8_t>(highByte(blockD)), static_cast<uint8_t>(lowByte(blockD))};
        repeated = noteRepeat(segment, 4, bytes);
    }
    if (cClean) {
        changed |= store(position, static_cast<uint8_t>(highByte(blockC)));
        changed |= store(position + 1, static_cast<uint8_t>(lowByte(blockC)));
    }
    if (dClean) {
        changed |= store(position + 2, static_cast<uint8_t>(highByte(blockD)));
        changed |= store(position + 3, static_cast<uint8_t>(lowByte(blockD)));
    }
    // A half-received segment counts as used but not as part of the cycle, which keeps that cycle
    // from passing as whole unless the segment also arrives intact.
    usedSegments_ = static_cast<uint16_t>(usedSegments_ | 1u << segment);
    if (cClean && dClean) cycleSegments_ = static_cast<uint16_t>(cycleSegments_ | 1u << segment);
    // A repeat changes no byte, yet it can lift setComplete's refusal of a segment seen once, so
    // it also calls for a check.
    if (changed || repeated) changed |= checkComplete();
    return changed;
}

bool RadioText::segment2B(int abFlag, int segment, uint16_t blockD) {
    if (segment < 0 || segment >= kSegments) return false;
    bool changed = adopt(abFlag, 1);
    if (segment == 0) changed |= closeCycle();
    const int position = 2 * segment;
    const uint8_t bytes[2] = {static_cast<uint8_t>(highByte(blockD)),
                              static_cast<uint8_t>(lowByte(blockD))};
    // Only clean blocks D come in here, so each segment is whole and takes part in the repeat and
    // cycle rules without conditions.
    const bool repeated = noteRepeat(segment, 2, bytes);
    changed |= store(position, static_cast<uint8_t>(highByte(blockD)));
    changed |= store(position + 1, static_cast<uint8_t>(lowByte(blockD)));
    usedSegments_ = static_cast<uint16_t>(usedSegments_ | 1u << segment);
    cycleSegments_ = static_cast<uint16_t>(cycleSegments_ | 1u << segment);
    if (changed || repeated) changed |= checkComplete();
    return changed;
}

}  // namespace tavrin
