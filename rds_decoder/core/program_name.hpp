// The programme service name (groups 0A and 0B, block D), confirmed by repetition
// (segmented_name.hpp) before it is published. Bytes stay raw here; readers convert them
// through the RDS character table.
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
    void refreshSegments();

    SegmentedName<kSegments, 2> name_;
    int quorum_;
    View view_{};
};

}  // namespace tavrin
