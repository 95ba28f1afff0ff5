/*
 * Mirrors the station decoder's results into the state that clients read. A frequency change only
 * clears the group flags and marks the station as pending; the update that reports a new station
 * lifts the mark. Each update copies the values first and then announces name, text and clock as
 * its event bits ask, so a callback finds the announced data in place.
 */
#include "handset_view.hpp"

#include <tavrin.h>

#include <rds_group_layout.hpp>

#include "clock_time.hpp"
#include "debug_print.hpp"
#include "rds_state.hpp"
#include "station_decoder.hpp"

namespace tavrin {
namespace {

constexpr int32_t kGroupCodes = 32;
// Codes are the group number times two plus the version bit, so 8A is 16 and 14A is 28; here they
// serve as bit positions in groupTypesSeen.
constexpr uint32_t kGroup8A = 16;
constexpr uint32_t kGroup14A = 28;

// "GroupType=%d%s\r\n" depends on the group code alone, and a line goes out for every group:
// the 32 lines are formatted once, when a debugger first listens, rather than per group.
class GroupTypeLines {
  public:
    GroupTypeLines() {
        for (int32_t code = 0; code < kGroupCodes; ++code)
            formatDebugLine(lines_[code], u"GroupType=%d%s\r\n", code / 2,
                            (code & 1) == 0 ? u"A" : u"B");
    }
    const DebugLine &operator[](uint32_t code) const { return lines_[code]; }

  private:
    DebugLine lines_[kGroupCodes];
};

// Copies at most Units - 1 bytes and zeroes the rest, so the last unit stays zero and no tail of a
// longer text survives. A count of 0 empties the store without reading the bytes.
template <size_t Units>
void copyBytes(CharField (&store)[Units], const uint8_t *bytes, size_t count) {
    size_t i = 0;
    for (; i < count && i < Units - 1; ++i) store[i].set(bytes[i]);
    for (; i < Units; ++i) store[i].set(0);
}

void setIfChanged(IntField &field, int32_t value) {
    if (field.own() != value) field.set(value);
}

// Everything but the date: the values as the decoder holds them now.
void copyValues(RdsState &s, const StationDecoder &d) {
    const NamesSection names = d.names();
    copyBytes(s.psName, names.ps.complete, names.ps.hasComplete != 0 ? ProgramName::kChars : 0);
    const RadioText::View &text = d.radioText();
    copyBytes(s.radioText, text.complete, text.hasComplete != 0 ? text.completeLength : 0);

    const StationSection &st = d.station();
    // A value the decoder does not know yet is shown as 0, which a client cannot tell from a
    // received 0.
    const bool pi = (st.known & StationSection::kPi) != 0;
    setIfChanged(s.piCountry, pi ? ::rds::layout::kPiCountry.in(st.pi) : 0);
    setIfChanged(s.piArea, pi ? ::rds::layout::kPiArea.in(st.pi) : 0);
    setIfChanged(s.piReference, pi ? ::rds::layout::kPiReference.in(st.pi) : 0);
    const bool pty = (st.known & StationSection::kPty) != 0;
    const bool ta = (st.known & StationSection::kTa) != 0;
    setIfChanged(s.programType, pty ? st.pty : 0);
    // Each half depends on its own known bit: with TP and TA both 1 the value is 3, but only 2
    // while just kPty is known.
    setIfChanged(s.trafficFlags, (pty ? st.tp * 2 : 0) + (ta ? st.ta : 0));
    setIfChanged(s.musicSpeech, ta ? st.musicSpeech : 0);
    const bool di = (st.known & StationSection::kDi) != 0;
    for (size_t k = 0; k < kDecoderInfoFlags; ++k)
        setIfChanged(s.decoderInfo[k], di ? (st.decoderInfo >> k) & 1 : 0);
    // Until the new station is reported, the flags keep the zeros set by the frequency change and
    // the decoder's record is not copied over them.
    if (s.stationPending.own() == 0) {
        setIfChanged(s.seen8A, (st.groupTypesSeen >> kGroup8A) & 1);
        setIfChanged(s.seen14A, (st.groupTypesSeen >> kGroup14A) & 1);
    }
}

}  // namespace

void printGroupType(uint16_t blockB) {
    static const GroupTypeLines lines;
    debugPrintLine(lines[::rds::layout::kGroupCode.in(blockB)]);
}

void handsetFrequencyChange(uint32_t frequency) {
    RdsState &s = rdsState();
    WriteSection section(s);
    s.currentFrequency.set(static_cast<int32_t>(frequency));
    s.seen4A.set(0);
    s.seen14A.set(0);
    s.seen8A.set(0);
    s.stationPending.set(1);
}

void updateHandsetView(const StationDecoder &d, uint32_t events) {
    RdsState &s = rdsState();
    WriteSection section(s);
    // This must come before copyValues, which tests the pending mark, and before the clock below,
    // whose fresh date would otherwise be wiped when both events arrive together.
    if ((events & StationDecoder::kNewStation) != 0) {
        s.stationPending.set(0);
        s.seen4A.set(0);
        forgetDate(s);
    }
    copyValues(s, d);
    if ((events & StationDecoder::kNameConfirmed) != 0) fireCallback(section, RdsCbPsName);
    if ((events & StationDecoder::kTextCompleted) != 0) fireCallback(section, RdsCbRadioText);
    if ((events & StationDecoder::kClockAccepted) != 0) {
        // Seen only with its clock time, so that a client that finds 4A seen reads one.
        s.seen4A.set(1);
        // The flag is set first because decodeClockTime pauses the section for its callback, where
        // a client may already ask for it.
        const uint16_t(&b)[3] = d.clockBlocks();
        decodeClockTime(section, b[0], b[1], b[2]);
    }
}

}  // namespace tavrin
