// The full decoder: a second decoder beside the handset's, fed the same groups and frequency
// changes by the pump. It keeps its working state in plain members (the pump thread only)
// and, after each group, publishes the sections that the group changed into its FullView,
// which any thread may read.
#pragma once

#include <cstdint>

#include "alternative_frequencies.hpp"
#include "block_error_rate.hpp"
#include "full_view.hpp"
#include "other_networks.hpp"
#include "program_name.hpp"
#include "ptyn.hpp"
#include "radio_text.hpp"

namespace tavrin {

class FullDecoder {
  public:
    // A new frequency (kHz): the values stay readable until the next group, the new
    // station's first, clears them.
    void frequencyChange(uint32_t kHz);
    // One group with its error flags (RDS_BLOCK_x_ERRORED): nothing is taken from an errored
    // block.
    void decode(uint16_t blockA, uint16_t blockB, uint16_t blockC, uint16_t blockD,
                uint32_t errorFlags);
    // Back to the load-time state, published (the tuned frequency forgotten too). The
    // library never calls it; tests start from it. Writer side.
    void reset();
    const FullView &view() const { return view_; }

  private:
    // Bits of dirty_: the sections a group changed.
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
        kAll = (1 << 9) - 1,
    };

    void forgetStation();
    void publish();
    void mark(bool changed, Section section) {
        if (changed) dirty_ |= section;
    }
    // The station section is published only when a field of it changes.
    template <typename T>
    void setStation(T &field, T value) {
        if (field == value) return;
        field = value;
        dirty_ |= kStation;
    }

    void basicFlags(uint16_t blockB);  // 0A, 0B, 15B: TA, M/S, DI
    void group0(uint16_t blockB, uint16_t blockC, uint16_t blockD, bool versionA, bool cClean,
                bool dClean);
    void group1A(uint16_t blockC);
    void group2(uint16_t blockB, uint16_t blockC, uint16_t blockD, bool versionA, bool cClean,
                bool dClean);
    void group4A(uint16_t blockB, uint16_t blockC, uint16_t blockD);
    void group10A(uint16_t blockB, uint16_t blockC, uint16_t blockD, bool cClean, bool dClean);
    // RT+ items follow the complete radiotext they point into.
    void refreshRtPlus();

    FullView view_;
    StationSection station_{};
    ProgramName programName_;
    Ptyn ptyn_;
    RadioText radioText_;
    AlternativeFrequencies af_;
    struct Quality {
        BlockErrorRate rate;
        uint32_t groups = 0;  // with a clean block B, on this station
    } quality_;
    ClockSection clock_{};
    rds::OtherNetworks otherNetworks_;
    rds::OpenDataApps openDataApps_;
    rds::RtPlus rtPlus_;
    uint32_t rtPlusTextSerial_ = 0;  // the complete radiotext RT+ items were last built from
    uint32_t dirty_ = 0;
    bool stationPending_ = false;
};

// The library's one full decoder, written by the pump thread.
FullDecoder &fullDecoder();

}  // namespace tavrin
