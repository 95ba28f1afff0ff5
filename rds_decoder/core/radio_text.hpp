// The radiotext of the full view (groups 2A and 2B): the raw bytes of the text being received
// with a bit per position, and the last complete text. A text is complete when every position
// before its end mark 0x0D arrived, when all positions arrived (64 from 2A, 32 from 2B), or,
// for a shorter text without an end mark, when two cycles in a row (segment 0 up to the next
// segment 0) brought every segment up to the highest one used, alike. A text under the same
// A/B flag as the last complete one replaces it only when every segment it changes arrived
// the same twice: without a flag change, that is a corrupted block as often as a new text.
// Bytes stay raw here; readers convert them through the RDS character table.
#pragma once

#include <cstdint>

namespace tavrin {

class RadioText {
  public:
    static constexpr int kChars = 64;
    static constexpr uint8_t kEndMark = 0x0D;

    struct View {
        uint8_t bytes[kChars];     // the text being received
        uint8_t complete[kChars];  // the last complete text, completeLength bytes
        uint64_t received;         // bit p: position p of bytes was received
        uint8_t abFlag;            // of bytes (meaningful once started)
        uint8_t version;           // 0: from 2A, 1: from 2B
        uint8_t started;           // 1 once a segment of the current text arrived
        uint8_t completeLength;
        uint8_t completeAbFlag;
        uint8_t completeVersion;
        uint8_t hasComplete;  // 1 once there is a complete text
        uint8_t spare;
    };

    // Segment (0..15) of a 2A group: block C's bytes when cClean, block D's when dClean.
    bool segment2A(int abFlag, int segment, uint16_t blockC, uint16_t blockD, bool cClean,
                   bool dClean);
    // Segment (0..15) of a 2B group, from a clean block D.
    bool segment2B(int abFlag, int segment, uint16_t blockD);
    void clear() { *this = RadioText(); }
    const View &view() const { return view_; }
    // Grows whenever the complete text changes (its users redo their work only then).
    uint32_t completeSerial() const { return completeSerial_; }

  private:
    // Starts a new text when the flag or the version differs from the current one; true when
    // something visible was dropped.
    bool adopt(int abFlag, int version);
    bool store(int position, uint8_t byte);
    // A segment 0 closes the cycle before it: a cycle like the one before completes the text.
    bool closeCycle();
    // Checks the end-mark and all-positions rules after a store.
    bool checkComplete();
    bool setComplete(int length);
    // A whole segment received: notes whether it repeats what the text holds there; true
    // when it newly does.
    bool noteRepeat(int segment, int width, const uint8_t *bytes);

    View view_{};
    uint16_t cycleSegments_ = 0;     // segments received whole in the cycle in progress
    uint16_t usedSegments_ = 0;      // segments received since the text started
    uint16_t repeatedSegments_ = 0;  // segments whose last two receptions were alike
    uint64_t endMarks_ = 0;          // bit p: position p holds the end mark
    uint8_t lastCycle_[kChars] = {};
    int lastCycleLength_ = -1;  // bytes of the last whole cycle; -1 none
    uint32_t completeSerial_ = 0;
};

}  // namespace tavrin
