#include "program_name.hpp"

#include <cstring>

namespace tavrin {

bool ProgramName::segment(int segment, uint8_t first, uint8_t second) {
    if (segment < 0 || segment >= kSegments) return false;
    const int position = 2 * segment;
    const uint8_t positionBits = static_cast<uint8_t>(3u << position);
    bool changed = (view_.received & positionBits) != positionBits ||
                   view_.bytes[position] != first || view_.bytes[position + 1] != second;
    view_.bytes[position] = first;
    view_.bytes[position + 1] = second;
    view_.received = static_cast<uint8_t>(view_.received | positionBits);

    if (segment == 0) {
        cycleStarted_ = true;
        cycleSegments_ = 0;
    }
    if (!cycleStarted_) return changed;
    const bool wasWhole = cycleSegments_ == (1u << kSegments) - 1;
    cycle_[position] = first;
    cycle_[position + 1] = second;
    cycleSegments_ = static_cast<uint8_t>(cycleSegments_ | 1u << segment);
    // The cycle's fourth distinct segment makes the name whole; repeats within the same cycle
    // do not make it again.
    if (!wasWhole && cycleSegments_ == (1u << kSegments) - 1) {
        if (view_.hasComplete == 0 || std::memcmp(view_.complete, cycle_, kChars) != 0) {
            std::memcpy(view_.complete, cycle_, kChars);
            view_.hasComplete = 1;
            changed = true;
        }
    }
    return changed;
}

}  // namespace tavrin
