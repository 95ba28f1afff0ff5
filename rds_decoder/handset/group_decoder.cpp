#include "group_decoder.hpp"

#include <selvor.h>

#include <bit>

#include "bit_field.hpp"
#include "clock_time.hpp"
#include "debug_print.hpp"
#include "group_fields.hpp"
#include "rds_state.hpp"

namespace tavrin {
namespace {

// Group 0A: block A is the PI, block B carries the flags (group_fields.hpp) and the segment
// address.
constexpr unsigned kPiCountryFirstBit = 12;
constexpr unsigned kPiAreaFirstBit = 8;
constexpr unsigned kPiNibbleBits = 4;
constexpr unsigned kPiReferenceBits = 8;
constexpr unsigned kPsSegmentBits = 2;
constexpr int32_t kLastPsSegment = 3;  // segment s carries DI bit d(3 - s)
constexpr size_t kPsCharsPerSegment = 2;

// Group 2A: block B carries the text A/B flag (group_fields.hpp) and the segment address.
constexpr unsigned kTextSegmentBits = 4;
constexpr int32_t kTextCharsPerSegment = 4;

// Both cycles start again at segment 0.
constexpr int32_t kFirstSegment = 0;
constexpr int32_t kWholePsCycle = (1 << (kLastPsSegment + 1)) - 1;  // segments 0..3
constexpr int32_t kCompleteTextCycles = 1;
constexpr char16_t kTextEndMark = 0x0D;

constexpr int32_t kGroupCodes = 1 << kGroupCodeBits;

// "GroupType=%d%s\r\n" depends on the group code alone, and a line goes out for every group:
// the 32 lines are formatted once, when a debugger first listens, rather than per group.
class GroupTypeLines {
  public:
    GroupTypeLines() {
        for (int32_t code = 0; code < kGroupCodes; ++code)
            formatDebugLine(lines_[code], u"GroupType=%d%s\r\n", code / 2,
                            (code & 1) == 0 ? u"A" : u"B");
    }
    const DebugLine &operator[](int32_t code) const { return lines_[code]; }

  private:
    DebugLine lines_[kGroupCodes];
};

void printGroupType(int32_t groupCode) {
    if (!platform::debuggerAttached()) [[likely]]
        return;
    static const GroupTypeLines lines;
    debugPrintLine(lines[groupCode]);
}

bool clean(uint32_t errorFlags, uint32_t block) {
    return (errorFlags & block) == 0;
}

bool callbackRegistered() {
    return rdsState().clientCallback.load(std::memory_order_acquire) != nullptr;
}

// Code 2 for a whole PS cycle: for the duration of the callback the name reads the cycle's
// eight characters; afterwards the store is as the segments left it, so a reader outside
// callbacks sees the name grow segment by segment.
void announceName(WriteSection &section, RdsState &s, const CharField (&name)[kPsChars]) {
    if (!callbackRegistered()) return;
    char16_t progressive[kPsCapacity];
    for (size_t i = 0; i < kPsCapacity; ++i) progressive[i] = s.psName[i].own();
    for (size_t i = 0; i < kPsChars; ++i) s.psName[i].set(name[i].own());
    s.psName[kPsChars].set(0);
    fireCallback(section, RdsCbPsName);
    for (size_t i = 0; i < kPsCapacity; ++i) s.psName[i].set(progressive[i]);
}

// Keeps the name of a cycle that brought every segment clean (since the station started: the
// first segment 0 after a frequency change never ends one) and tells whether the last such
// cycle brought the same name. A block that passed the receiver's checks corrupted, or a
// name changed in mid-cycle, makes one whole cycle that the next does not repeat.
bool rememberWholeCycle(RdsState &s) {
    bool same = s.psLastWholeValid.own() != 0;
    for (size_t i = 0; i < kPsChars; ++i) {
        same = same && s.psLastWhole[i].own() == s.psCycleName[i].own();
        s.psLastWhole[i].set(s.psCycleName[i].own());
    }
    s.psLastWholeValid.set(1);
    return same;
}

bool sameName(const CharField (&a)[kPsChars], const CharField (&b)[kPsChars]) {
    for (size_t i = 0; i < kPsChars; ++i)
        if (a[i].own() != b[i].own()) return false;
    return true;
}

bool sameSegment(const CharField (&a)[kPsChars], const CharField (&b)[kPsChars], size_t at) {
    return a[at].own() == b[at].own() && a[at + 1].own() == b[at + 1].own();
}

bool sharesASegment(const CharField (&a)[kPsChars], const CharField (&b)[kPsChars]) {
    for (size_t at = 0; at < kPsChars; at += kPsCharsPerSegment)
        if (sameSegment(a, b, at)) return true;
    return false;
}

// A whole cycle between two other whole cycles, all three different, is a frame of a name
// that changes at every cycle when it has no segment in common with one of them. A cycle
// that shares segments with both is what a name changed in mid-cycle, or a corrupted block,
// leaves behind.
bool isFrameBetween(const CharField (&before)[kPsChars], const CharField (&frame)[kPsChars],
                    const CharField (&after)[kPsChars]) {
    if (sameName(frame, before) || sameName(frame, after) || sameName(before, after)) return false;
    return !sharesASegment(frame, before) || !sharesASegment(frame, after);
}

// At the end of a PS cycle: a whole cycle that repeats the last whole cycle is announced at
// once; a whole cycle that repeated nothing is announced one cycle late when it was a frame
// between two whole cycles.
void endPsCycle(WriteSection &section, RdsState &s) {
    const bool whole = s.psCycleSegments.own() == kWholePsCycle;
    if (whole && s.psEndedSegments.own() == kWholePsCycle && s.psEndedAnnounced.own() == 0 &&
        s.psBeforeSegments.own() == kWholePsCycle &&
        isFrameBetween(s.psCycleBefore, s.psEndedCycle, s.psCycleName))
        announceName(section, s, s.psEndedCycle);
    const bool repeated = whole && rememberWholeCycle(s);
    if (repeated) announceName(section, s, s.psCycleName);

    for (size_t i = 0; i < kPsChars; ++i) {
        s.psCycleBefore[i].set(s.psEndedCycle[i].own());
        s.psEndedCycle[i].set(s.psCycleName[i].own());
    }
    s.psBeforeSegments.set(s.psEndedSegments.own());
    s.psEndedSegments.set(s.psCycleSegments.own());
    s.psEndedAnnounced.set(repeated ? 1 : 0);
}

// Group 0A: basic tuning and switching information.
void decodeBasicTuning(WriteSection &section, RdsState &s, uint16_t blockA, uint16_t blockB,
                       uint16_t blockD, uint32_t errorFlags) {
    if (clean(errorFlags, RDS_BLOCK_A_ERRORED)) {
        s.piCountry.set(bitField(blockA, kPiCountryFirstBit, kPiNibbleBits));
        s.piArea.set(bitField(blockA, kPiAreaFirstBit, kPiNibbleBits));
        s.piReference.set(bitField(blockA, 0, kPiReferenceBits));
    }

    s.programType.set(bitField(blockB, kPtyFirstBit, kPtyBits));
    s.trafficFlags.set(bitAt(blockB, kTpBit) * 2 + bitAt(blockB, kTaBit));
    s.musicSpeech.set(bitAt(blockB, kMusicSpeechBit));
    const int32_t di = bitAt(blockB, kDiBit);
    const int32_t segment = bitField(blockB, 0, kPsSegmentBits);

    if (segment == kFirstSegment) {
        // The flags of the cycle that just ended, all at once.
        const int32_t collected = s.diAccumulator.own();
        for (size_t k = 0; k < kDecoderInfoFlags; ++k) s.decoderInfo[k].set((collected >> k) & 1);
        s.diAccumulator.set(0);
        s.psCycleCount.set(s.psCycleCount.own() + 1);
        endPsCycle(section, s);
        s.psCycleSegments.set(0);
    }
    if (di != 0) s.diAccumulator.set(s.diAccumulator.own() | (1 << (kLastPsSegment - segment)));

    if (!clean(errorFlags, RDS_BLOCK_D_ERRORED)) return;
    const size_t at = kPsCharsPerSegment * static_cast<size_t>(segment);
    s.psName[at].set(highByte(blockD));
    s.psName[at + 1].set(lowByte(blockD));
    s.psName[at + 2].set(0);
    s.psCycleName[at].set(highByte(blockD));
    s.psCycleName[at + 1].set(lowByte(blockD));
    s.psCycleSegments.set(s.psCycleSegments.own() | (1 << segment));
}

int32_t highestSegment(int32_t segments) {
    return std::bit_width(static_cast<uint32_t>(segments)) - 1;
}

// The number of segments the held text needs: up to the one with the end mark, or without
// one, up to the highest this text used since its A/B change; 0 when it is not complete.
int32_t wholeTextSegments(const RdsState &s) {
    const int32_t held = s.rtHeldSegments.own();
    if (held == 0) return 0;
    const int32_t marks = s.rtEndMarks.own();
    const int32_t last = marks != 0 ? std::countr_zero(static_cast<uint32_t>(marks))
                                    : highestSegment(s.rtUsedSegments.own() | 1);
    const int32_t needed = (2 << last) - 1;
    return (held & needed) == needed ? last + 1 : 0;
}

// Code 3 for a whole text: the callback reads it from segment 0 to its last segment; the
// clearing that follows wipes it from view.
void announceText(WriteSection &section, RdsState &s, int32_t segments) {
    if (!callbackRegistered()) return;
    const int32_t length = kTextCharsPerSegment * segments;
    for (int32_t i = 0; i < length; ++i) s.radioText[i].set(s.rtHeldText[i].own());
    s.radioText[length].set(0);
    fireCallback(section, RdsCbRadioText);
}

// Group 2A: radiotext, four characters per segment.
void decodeRadioText(WriteSection &section, RdsState &s, uint16_t blockB, uint16_t blockC,
                     uint16_t blockD, uint32_t errorFlags) {
    const int32_t flag = bitAt(blockB, kTextAbBit);
    const int32_t segment = bitField(blockB, 0, kTextSegmentBits);

    // Stations that repeat segment 0 at once have not begun another cycle with it.
    if (segment == kFirstSegment && s.rtLastWasZero.own() == 0)
        s.rtCycleCount.set(s.rtCycleCount.own() + 1);
    s.rtLastWasZero.set(segment == kFirstSegment ? 1 : 0);
    const bool flagChanged = s.rtUsedSegments.own() != 0 && flag != s.rtAbFlag.own();
    if (s.rtCycleCount.own() > kCompleteTextCycles || flagChanged) {
        // The client reads the finished text during the callback; then it goes. A text with
        // gaps goes unannounced.
        const int32_t segments = wholeTextSegments(s);
        if (segments > 0) announceText(section, s, segments);
        s.radioText[0].set(0);
        s.rtCycleCount.set(0);
        s.rtHeldSegments.set(0);
        s.rtEndMarks.set(0);
        if (flagChanged) s.rtUsedSegments.set(0);
    }
    s.rtAbFlag.set(flag);
    s.rtUsedSegments.set(s.rtUsedSegments.own() | (1 << segment));

    if (!clean(errorFlags, RDS_BLOCK_C_ERRORED | RDS_BLOCK_D_ERRORED)) return;
    const char16_t chars[kTextCharsPerSegment] = {highByte(blockC), lowByte(blockC),
                                                  highByte(blockD), lowByte(blockD)};
    const int32_t at = kTextCharsPerSegment * segment;
    bool endMark = false;
    for (int32_t i = 0; i < kTextCharsPerSegment; ++i) {
        s.radioText[at + i].set(chars[i]);
        s.rtHeldText[at + i].set(chars[i]);
        endMark = endMark || chars[i] == kTextEndMark;
    }
    s.radioText[at + kTextCharsPerSegment].set(0);
    s.rtHeldSegments.set(s.rtHeldSegments.own() | (1 << segment));
    if (endMark) s.rtEndMarks.set(s.rtEndMarks.own() | (1 << segment));
}

}  // namespace

int32_t decodeGroup(uint16_t blockA, uint16_t blockB, uint16_t blockC, uint16_t blockD,
                    uint32_t errorFlags) {
    const int32_t groupCode = bitField(blockB, kGroupCodeFirstBit, kGroupCodeBits);
    printGroupType(groupCode);

    RdsState &s = rdsState();
    if (s.stationPending.own() != 0) {
        // The new station's first group: the old one's values go, so that no value mixes the
        // two and nothing of the old station is announced on the new frequency.
        WriteSection section(s);
        forgetStation(s);
        s.stationPending.set(0);
    }
    // Without a clean block B the group's type, and so the meaning of every block, is unknown.
    if (!clean(errorFlags, RDS_BLOCK_B_ERRORED)) return 0;

    switch (groupCode) {
        case kGroup0A: {
            WriteSection section(s);
            decodeBasicTuning(section, s, blockA, blockB, blockD, errorFlags);
            break;
        }
        case kGroup2A: {
            WriteSection section(s);
            decodeRadioText(section, s, blockB, blockC, blockD, errorFlags);
            break;
        }
        case kGroup4A: {
            // Seen only with its clock time, so that a client that finds 4A seen reads one.
            if (!clean(errorFlags, RDS_BLOCK_C_ERRORED | RDS_BLOCK_D_ERRORED)) break;
            WriteSection section(s);
            s.seen4A.set(1);
            decodeClockTime(section, blockB, blockC, blockD);
            break;
        }
        case kGroup8A: {
            WriteSection section(s);
            s.seen8A.set(1);
            break;
        }
        case kGroup14A: {
            WriteSection section(s);
            s.seen14A.set(1);
            break;
        }
        default:
            break;  // on air, but nothing this decoder keeps
    }
    return 0;
}

}  // namespace tavrin
