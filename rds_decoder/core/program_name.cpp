/*
 * Collects the two-byte segments into a view of single confirmed segments and a confirmed
 * eight-byte name. Each segment goes both to name_, which confirms by repetition, and to cycle_,
 * which endCycle compares with the two whole cycles before it to recognise scrolling text. Both
 * ways end in publish, which ignores a name equal to the one held.
 */
#include "program_name.hpp"

#include <cstring>

namespace tavrin {

bool ProgramName::refreshSegment(int segment) {
    if ((name_.repeatedSegments() & (1u << segment)) == 0) return false;
    const uint8_t *bytes = name_.segmentBytes(segment);
    uint8_t *shown = view_.bytes + 2 * segment;
    const auto positions = static_cast<uint8_t>(3u << (2 * segment));
    // The bits are checked besides the bytes because the view starts zeroed: a segment of two zero
    // bytes would otherwise pass as already shown.
    if ((view_.received & positions) == positions && shown[0] == bytes[0] && shown[1] == bytes[1])
        return false;
    shown[0] = bytes[0];
    shown[1] = bytes[1];
    view_.received = static_cast<uint8_t>(view_.received | positions);
    return true;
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
    // The three frames must be neighbours, so a cycle with a gap restarts the count.
    if (!whole) {
        wholeFrames_ = 0;
        return false;
    }
    bool published = false;
    if (wholeFrames_ == 2) {
        const uint8_t *before = frames_[0], *frame = frames_[1];
        // Standing text is excluded: eight equal characters would match themselves at every shift.
        const bool moving =
            std::memcmp(before, frame, kChars) != 0 && std::memcmp(frame, cycle_, kChars) != 0;
        // ABCDEFGH, CDEFGHIJ, EFGHIJKL agree at shift 2, so CDEFGHIJ is published.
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
    bool changedName = false;
    if (segment == 0) {
        // Must run before the new bytes overwrite cycle_.
        changedName = endCycle();
        cycleStarted_ = true;
    }
    cycle_[2 * segment] = first;
    cycle_[2 * segment + 1] = second;
    cycleSegments_ = static_cast<uint8_t>(cycleSegments_ | 1u << segment);

    const uint8_t bytes[2] = {first, second};
    // publish stands left of || so that it runs even when endCycle has already published.
    if (name_.receive(segment, bytes)) changedName = publish(name_.name()) || changedName;
    const bool shown = refreshSegment(segment);
    if (confirmed != nullptr) *confirmed = changedName;
    return changedName || shown;
}

bool ProgramName::offer(const uint8_t (&name)[kChars]) {
    name_.offer(name);
    return publish(name);
}

}  // namespace tavrin
