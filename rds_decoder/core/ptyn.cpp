#include "ptyn.hpp"

#include <cstring>

namespace tavrin {

bool Ptyn::segment(int abFlag, int segment, uint16_t blockC, uint16_t blockD) {
    if (segment < 0 || segment > 1) return false;
    // A new flag announces a new name: its segments must not confirm with the old one's.
    if (abFlag != abFlag_) {
        name_.clear();
        abFlag_ = abFlag;
    }
    const uint8_t bytes[4] = {static_cast<uint8_t>(blockC >> 8), static_cast<uint8_t>(blockC),
                              static_cast<uint8_t>(blockD >> 8), static_cast<uint8_t>(blockD)};
    if (!name_.receive(segment, bytes)) return false;
    // The published name stays until the next one is confirmed, flag change or not.
    std::memcpy(view_.bytes, name_.name(), kChars);
    view_.received = 0xFF;
    view_.abFlag = static_cast<uint8_t>(abFlag);
    return true;
}

}  // namespace tavrin
