#include "program_name.hpp"

#include <cstring>

namespace tavrin {

void ProgramName::refreshSegments() {
    const uint32_t repeated = name_.repeatedSegments();
    uint8_t received = 0;
    for (int s = 0; s < kSegments; ++s) {
        if ((repeated & (1u << s)) == 0) continue;
        std::memcpy(view_.bytes + 2 * s, name_.segmentBytes(s), 2);
        received = static_cast<uint8_t>(received | 3u << (2 * s));
    }
    view_.received = static_cast<uint8_t>(view_.received | received);
}

bool ProgramName::segment(int segment, uint8_t first, uint8_t second, bool *confirmed) {
    if (segment < 0 || segment >= kSegments) return false;
    const View before = view_;
    const uint8_t bytes[2] = {first, second};
    const bool changedName = name_.receive(segment, bytes);
    refreshSegments();
    if (changedName) {
        std::memcpy(view_.complete, name_.name(), kChars);
        view_.hasComplete = 1;
    }
    if (confirmed != nullptr) *confirmed = changedName;
    return std::memcmp(&before, &view_, sizeof view_) != 0;
}

bool ProgramName::offer(const uint8_t (&name)[kChars]) {
    if (!name_.offer(name)) return false;
    std::memcpy(view_.complete, name, kChars);
    view_.hasComplete = 1;
    return true;
}

}  // namespace tavrin
