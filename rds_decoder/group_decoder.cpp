#include "group_decoder.hpp"

#include "bit_field.hpp"
#include "clock_time.hpp"
#include "debug_print.hpp"
#include "rds_state.hpp"

namespace tavrin {
namespace {

// Block B, every group.
constexpr unsigned kGroupCodeFirstBit = 11;
constexpr unsigned kGroupCodeBits = 5;

// Group 0A: block A is the PI, block B carries the flags and the segment address.
constexpr unsigned kPiCountryFirstBit = 12;
constexpr unsigned kPiAreaFirstBit = 8;
constexpr unsigned kPiNibbleBits = 4;
constexpr unsigned kPiReferenceBits = 8;
constexpr unsigned kTpBit = 10;
constexpr unsigned kPtyFirstBit = 5;
constexpr unsigned kPtyBits = 5;
constexpr unsigned kTaBit = 4;
constexpr unsigned kMusicSpeechBit = 3;
constexpr unsigned kDiBit = 2;
constexpr unsigned kPsSegmentBits = 2;
constexpr int32_t kLastPsSegment = 3;  // segment s carries DI bit d(3 - s)
constexpr int32_t kPsCharsPerSegment = 2;

// Group 2A: block B carries the text A/B flag and the segment address.
constexpr unsigned kTextAbBit = 4;
constexpr unsigned kTextSegmentBits = 4;
constexpr int32_t kTextCharsPerSegment = 4;

// Both cycles start again at segment 0; a PS cycle is complete from its second start on.
constexpr int32_t kFirstSegment = 0;
constexpr int32_t kCompletePsCycles = 1;
constexpr int32_t kCompleteTextCycles = 1;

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

// Group 0A: basic tuning and switching information.
void decodeBasicTuning(WriteSection &section, RdsState &s, uint16_t blockA, uint16_t blockB,
                       uint16_t blockD) {
    s.piCountry.set(bitField(blockA, kPiCountryFirstBit, kPiNibbleBits));
    s.piArea.set(bitField(blockA, kPiAreaFirstBit, kPiNibbleBits));
    s.piReference.set(bitField(blockA, 0, kPiReferenceBits));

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
    }
    if (di != 0) s.diAccumulator.set(s.diAccumulator.own() | (1 << (kLastPsSegment - segment)));

    // Announced before this group's characters land, so the client reads the ended cycle.
    if (segment == kFirstSegment && s.psCycleCount.own() > kCompletePsCycles)
        fireCallback(section, RdsCbPsName);

    const int32_t at = kPsCharsPerSegment * segment;
    s.psName[at].set(highByte(blockD));
    s.psName[at + 1].set(lowByte(blockD));
    s.psName[at + 2].set(0);
}

// Group 2A: radiotext, four characters per segment.
void decodeRadioText(WriteSection &section, RdsState &s, uint16_t blockB, uint16_t blockC,
                     uint16_t blockD) {
    const int32_t flag = bitAt(blockB, kTextAbBit);
    const int32_t segment = bitField(blockB, 0, kTextSegmentBits);

    if (segment == kFirstSegment) s.rtCycleCount.set(s.rtCycleCount.own() + 1);
    if (s.rtCycleCount.own() > kCompleteTextCycles || flag != s.rtAbFlag.own()) {
        // The client reads the finished text during the callback; then it goes.
        fireCallback(section, RdsCbRadioText);
        s.radioText[0].set(0);
        s.rtCycleCount.set(0);
    }
    s.rtAbFlag.set(flag);

    const int32_t at = kTextCharsPerSegment * segment;
    s.radioText[at].set(highByte(blockC));
    s.radioText[at + 1].set(lowByte(blockC));
    s.radioText[at + 2].set(highByte(blockD));
    s.radioText[at + 3].set(lowByte(blockD));
    s.radioText[at + 4].set(0);
}

}  // namespace

int32_t decodeGroup(uint16_t blockA, uint16_t blockB, uint16_t blockC, uint16_t blockD) {
    const int32_t groupCode = bitField(blockB, kGroupCodeFirstBit, kGroupCodeBits);
    printGroupType(groupCode);

    RdsState &s = rdsState();
    switch (groupCode) {
        case kGroup0A: {
            WriteSection section(s);
            decodeBasicTuning(section, s, blockA, blockB, blockD);
            break;
        }
        case kGroup2A: {
            WriteSection section(s);
            decodeRadioText(section, s, blockB, blockC, blockD);
            break;
        }
        case kGroup4A: {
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
