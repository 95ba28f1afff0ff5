// The programme type name (group 10A): two segments of four bytes, cleared when its A/B flag
// changes. Bytes stay raw; readers convert them through the RDS character table.
#pragma once

#include <cstdint>

namespace tavrin {

class Ptyn {
  public:
    static constexpr int kChars = 8;

    struct View {
        uint8_t bytes[kChars];
        uint8_t received;  // bit p: position p was received
        uint8_t abFlag;    // of the name held (meaningful when received != 0)
    };

    // Segment (0..1) of a 10A group with its A/B flag; block C's bytes when cClean, block D's
    // when dClean. True when the view changed.
    bool segment(int abFlag, int segment, uint16_t blockC, uint16_t blockD, bool cClean,
                 bool dClean);
    void clear() { *this = Ptyn(); }
    const View &view() const { return view_; }

  private:
    View view_{};
    bool flagKnown_ = false;
};

}  // namespace tavrin
