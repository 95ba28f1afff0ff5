// The programme type name (group 10A): two segments of four bytes, each confirmed by
// repetition before the name is published (segmented_name.hpp); a change of its A/B flag
// starts a new name. Bytes stay raw; readers convert them through the RDS character table.
#pragma once

#include <cstdint>

#include "segmented_name.hpp"

namespace tavrin {

class Ptyn {
  public:
    static constexpr int kChars = 8;

    struct View {
        uint8_t bytes[kChars];
        uint8_t received;  // bit p: position p is confirmed
        uint8_t abFlag;    // of the name held (meaningful when received != 0)
    };

    // Segment (0..1) of a 10A group with its A/B flag, from clean blocks C and D. True when
    // the view changed.
    bool segment(int abFlag, int segment, uint16_t blockC, uint16_t blockD);
    void clear() { *this = Ptyn(); }
    const View &view() const { return view_; }

  private:
    // Both segments of a name must repeat: a name of two segments has no single ones to
    // spare.
    SegmentedName<2, 4> name_{2};
    View view_{};
    int abFlag_ = -1;  // of the name being received; -1 none yet
};

}  // namespace tavrin
