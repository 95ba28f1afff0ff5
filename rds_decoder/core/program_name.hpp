// The programme service name of the full view (groups 0A and 0B, block D): the raw bytes of
// the name as it is being received, and the last name whose four segments all arrived in one
// cycle. Bytes stay raw here; readers convert them through the RDS character table.
#pragma once

#include <cstdint>

namespace tavrin {

class ProgramName {
  public:
    static constexpr int kSegments = 4;
    static constexpr int kChars = 8;

    struct View {
        uint8_t bytes[kChars];     // the name as received so far
        uint8_t complete[kChars];  // the last complete name
        uint8_t received;          // bit p: position p of bytes was received
        uint8_t hasComplete;       // 1 once there is a complete name
    };

    // Segment `segment` (0..3) with its two bytes, from a clean block D. True when the view
    // changed.
    bool segment(int segment, uint8_t first, uint8_t second);
    void clear() { *this = ProgramName(); }
    const View &view() const { return view_; }

  private:
    View view_{};
    // The cycle in progress: from a segment 0 up to the next one.
    uint8_t cycle_[kChars] = {};
    uint8_t cycleSegments_ = 0;  // bit s: segment s arrived in this cycle
    bool cycleStarted_ = false;  // a segment 0 was seen; before it no cycle counts
};

}  // namespace tavrin
