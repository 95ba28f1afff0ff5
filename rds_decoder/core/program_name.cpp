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

namespace {

constexpr int kLongestShift = 4;

// Whether b is a shifted by `shift` places: b's first characters are a's last ones.
bool shiftedBy(const uint8_t *a, const uint8_t *b, int shift) {
    return std::memcmp(a + shift, b, static_cast<size_t>(ProgramName::kChars - shift)) == 0;
}

}  // namespace

bool ProgramName::publish(const uint8_t *name) {
    if (view_.hasComplete != 0 && std::memcmp(view_.complete, name, kChars) == 0) return false;
    std::memcpy(view_.complete, name, kChars);
    view_.hasComplete = 1;
    return true;
}

bool ProgramName::endCycle() {
    const bool whole = cycleStarted_ && cycleSegments_ == (1u << kSegments) - 1;
    cycleSegments_ = 0;
    if (!whole) {
        wholeFrames_ = 0;
        return false;
    }
    bool published = false;
    if (wholeFrames_ == 2) {
        const uint8_t *before = frames_[0], *frame = frames_[1];
        const bool moving = std::memcmp(before, frame, kChars) != 0 &&
                            std::memcmp(frame, cycle_, kChars) != 0;
        for (int shift = 1; moving && !published && shift <= kLongestShift; ++shift)
            if (shiftedBy(before, frame, shift) && shiftedBy(frame, cycle_, shift))
                published = publish(frame);
    }
    if (wholeFrames_ == 2) std::memcpy(frames_[0], frames_[1], kChars);
    std::memcpy(frames_[wholeFrames_ == 2 ? 1 : wholeFrames_], cycle_, kChars);
    if (wholeFrames_ < 2) ++wholeFrames_;
    return published;
}

bool ProgramName::segment(int segment, uint8_t first, uint8_t second, bool *confirmed) {
    if (segment < 0 || segment >= kSegments) return false;
    const View before = view_;
    bool changedName = false;
    if (segment == 0) {
        changedName = endCycle();
        cycleStarted_ = true;
    }
    cycle_[2 * segment] = first;
    cycle_[2 * segment + 1] = second;
    cycleSegments_ = static_cast<uint8_t>(cycleSegments_ | 1u << segment);

    const uint8_t bytes[2] = {first, second};
    if (name_.receive(segment, bytes)) changedName = publish(name_.name()) || changedName;
    refreshSegments();
    if (confirmed != nullptr) *confirmed = changedName;
    return std::memcmp(&before, &view_, sizeof view_) != 0;
}

bool ProgramName::offer(const uint8_t (&name)[kChars]) {
    name_.offer(name);
    return publish(name);
}

}  // namespace tavrin
