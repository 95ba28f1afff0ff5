// The one RDS decoder: each group is parsed once and goes to the assemblers of the fact it
// carries, each with its confirmation rule; both views (the handset's and the full one) copy
// their values from here and nothing else. The pump thread only.
//
// Confirmation, per fact:
// - PI: two groups agree (block A, or block C of a version B group); a confirmed PI that
//   changes to another is a new station, whose values start afresh.
// - PTY, TP (every group), TA, M/S (0A, 0B, 15B) and each DI bit (by its PS segment): two
//   consecutive groups agree.
// - PS: repetition of its segments (segmented_name.hpp); a name remembered for the PI
//   (station_memory.hpp) is offered until the station confirms one.
// - PTYN: both segments repeated.
// - Radiotext: complete under radio_text.hpp's rule.
// - Clock: plausible (utc_clock.hpp).
// - Nothing is taken from a group whose PI disagrees with the station's: a clean block A of
//   another PI, or a version B group whose block C is not the station's PI (with no PI
//   confirmed yet, block C must repeat a clean block A).
#pragma once

#include <cstdint>

#include "agreed_value.hpp"
#include "alternative_frequencies.hpp"
#include "block_error_rate.hpp"
#include "open_data_apps.hpp"
#include "other_networks.hpp"
#include "program_name.hpp"
#include "ptyn.hpp"
#include "radio_text.hpp"
#include "rt_plus.hpp"
#include "station_state.hpp"

namespace tavrin {

class StationDecoder {
  public:
    // Bits of sections(): what changed since the last takeChanges().
    enum Section : uint32_t {
        kStation = 1 << 0,
        kNames = 1 << 1,
        kRadioText = 1 << 2,
        kAf = 1 << 3,
        kQuality = 1 << 4,
        kClock = 1 << 5,
        kOtherNetworks = 1 << 6,
        kOpenData = 1 << 7,
        kRtPlus = 1 << 8,
        kAllSections = (1 << 9) - 1,
    };
    // Bits of events(): what the last decoded group announced.
    enum Event : uint32_t {
        kNameConfirmed = 1 << 0,  // the confirmed PS changed
        kTextCompleted = 1 << 1,  // a new complete radiotext
        kClockAccepted = 1 << 2,  // a plausible clock time (clockBlocks() has it)
        kNewStation = 1 << 3,     // the group started a station afresh
    };

    // A new frequency (kHz): the values stay until the next group, the new station's first,
    // clears them.
    void frequencyChange(uint32_t kHz);
    // One group with its error flags (RDS_BLOCK_x_ERRORED): nothing is taken from an errored
    // block. Sets events() for this group; adds to the changed sections.
    void decode(uint16_t blockA, uint16_t blockB, uint16_t blockC, uint16_t blockD,
                uint32_t errorFlags);
    // Back to the load-time state (the tuned frequency forgotten too), every section marked
    // changed. Tests start from it.
    void reset();

    uint32_t events() const { return events_; }
    // The changed sections since the last call, and none from then on.
    uint32_t takeChanges() {
        const uint32_t changed = dirty_;
        dirty_ = 0;
        return changed;
    }

    const StationSection &station() const { return station_; }
    QualitySection quality() const { return QualitySection{groups_, errorRate_.view()}; }
    NamesSection names() const { return NamesSection{programName_.view(), ptyn_.view()}; }
    const RadioText::View &radioText() const { return radioText_.view(); }
    const RdsExAfList &alternativeFrequencies() const { return af_.view(); }
    const ClockSection &clock() const { return clock_; }
    const rds::OtherNetworks &otherNetworks() const { return otherNetworks_; }
    const rds::OpenDataApps &openDataApps() const { return openDataApps_; }
    const rds::RtPlus &rtPlus() const { return rtPlus_; }
    // Blocks B, C, D of the clock group behind kClockAccepted.
    const uint16_t (&clockBlocks() const)[3] { return clockBlocks_; }

  private:
    struct Parsed;

    void forgetStation();
    void mark(bool changed, Section section) {
        if (changed) dirty_ |= section;
    }
    template <typename T>
    void setStation(T &field, T value) {
        if (field == value) return;
        field = value;
        dirty_ |= kStation;
    }
    void setKnown(uint16_t bits) {
        setStation(station_.known, static_cast<uint16_t>(station_.known | bits));
    }

    // The PI of the group, its agreement, and whether the group belongs to the station.
    bool acceptPi(const Parsed &g);
    void confirmPi(uint16_t pi);
    void basicFlags(const Parsed &g);  // 0A, 0B, 15B: TA, M/S, DI
    void group0(const Parsed &g);
    void group1A(const Parsed &g);
    void group2(const Parsed &g);
    void group4A(const Parsed &g);
    void group10A(const Parsed &g);
    void rtPlusGroups(const Parsed &g);
    void refreshRtPlus();

    StationSection station_{};
    AgreedValue<uint16_t> pi_;
    AgreedValue<uint8_t> pty_, tp_, ta_, musicSpeech_;
    AgreedValue<uint8_t> decoderInfo_[4];  // by PS segment: d3, d2, d1, d0
    ProgramName programName_;
    Ptyn ptyn_;
    RadioText radioText_;
    AlternativeFrequencies af_;
    BlockErrorRate errorRate_;
    uint32_t groups_ = 0;  // with a clean block B, on this station
    ClockSection clock_{};
    uint16_t clockBlocks_[3] = {};
    rds::OtherNetworks otherNetworks_;
    rds::OpenDataApps openDataApps_;
    rds::RtPlus rtPlus_;
    uint32_t rtPlusTextSerial_ = 0;  // the complete radiotext RT+ items were last built from
    uint32_t dirty_ = 0;
    uint32_t events_ = 0;
    bool stationPending_ = false;
};

}  // namespace tavrin
