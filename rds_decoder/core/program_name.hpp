// The programme service name (groups 0A and 0B, block D), confirmed before it is published:
// by the repetition of its segments (segmented_name.hpp), or, for a text that scrolls through
// the name a few characters a cycle, by its neighbours: a whole cycle whose characters the
// cycle before and the cycle after repeat, shifted by the same one to four places, is a frame
// of that text (announced a cycle late). Bytes stay raw here; readers convert them through
// the RDS character table.
#pragma once

#include <cstdint>

#include "segmented_name.hpp"

namespace tavrin {

class ProgramName {
  public:
    static constexpr int kSegments = 4;
    static constexpr int kChars = 8;
    // Segments of a station's first name that must have arrived the same twice; chosen on the
    // captures (README, "Confirmed values").
    static constexpr int kFirstNameQuorum = 2;

    struct View {
        uint8_t bytes[kChars];     // the segments confirmed so far, by position
        uint8_t complete[kChars];  // the confirmed name
        uint8_t received;          // bit p: position p of bytes is confirmed
        uint8_t hasComplete;       // 1 once there is a confirmed name
    };

    explicit ProgramName(int firstNameQuorum = kFirstNameQuorum)
        : name_(firstNameQuorum), quorum_(firstNameQuorum) {}

    // Segment `segment` (0..3) with its two bytes, from a clean block D. True when the view
    // changed; *confirmed (may be null) is set when the confirmed name changed.
    bool segment(int segment, uint8_t first, uint8_t second, bool *confirmed = nullptr);
    // A name remembered for this station, published until the station confirms its own.
    bool offer(const uint8_t (&name)[kChars]);
    void clear() { *this = ProgramName(quorum_); }
    const View &view() const { return view_; }

  private:
    // Shows segment's bytes once they repeated; true when that changed the view.
    bool refreshSegment(int segment);
    // At a segment 0: the cycle before it, when whole, as the latest of three frames; true
    // when the middle one is confirmed by its neighbours and published.
    bool endCycle();
    bool publish(const uint8_t *name);

    SegmentedName<kSegments, 2> name_;
    int quorum_;
    View view_{};
    // The cycle in progress (from a segment 0) and the whole cycles right before it.
    uint8_t cycle_[kChars] = {};
    uint8_t cycleSegments_ = 0;
    bool cycleStarted_ = false;
    uint8_t frames_[2][kChars] = {};  // [0] the earlier
    int wholeFrames_ = 0;             // consecutive whole cycles held in frames_, 0..2
};

}  // namespace tavrin
