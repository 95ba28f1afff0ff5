// The alternative frequencies of the current station from group 0A block C, methods A and B.
//
// A list starts at a count code (224 + N). The pair after the count pair decides the method:
// when it holds the count pair's frequency again, that frequency is the list's tuning
// frequency and the list is method B (each pair: tuning frequency and one AF, higher code
// first for a regional variant); otherwise the count pair's frequency is the first AF of a
// method A list. A list of one (or none) is method A. Method B lists of other tuning
// frequencies than the tuned one are skipped; consecutive lists of the tuned one are merged.
// A list is published when it reaches its announced number; until the first one has, the
// longest one collected so far is shown.
#pragma once

#include <tavrin_extended.h>

#include <cstdint>

namespace tavrin {

class AlternativeFrequencies {
  public:
    // The tuned frequency in kHz (0 unknown): method B keeps the list of this frequency,
    // or, while it is unknown, of the first tuning frequency it meets.
    void setTunedFrequency(uint32_t kHz) { tunedKHz_ = kHz; }
    // The two codes of a clean block C of a 0A group. True when the view changed.
    bool pair(uint8_t first, uint8_t second);
    // Forgets the station's lists; keeps the tuned frequency.
    void clear();
    const RdsExAfList &view() const { return view_; }

  private:
    enum class Method : uint8_t { None, Undecided, A, B, Skipped };

    bool start(int announced, uint8_t code);
    bool showProgress();
    bool tuningPair(uint8_t first, uint8_t second) const;
    void addCode(uint8_t code);                   // method A
    void addPair(uint8_t first, uint8_t second);  // method B, a pair of our tuning frequency
    void add(uint32_t kHz, uint8_t flags);
    bool counted();  // counts one entry off the list; true when the list is complete
    bool finish();
    bool ours(uint8_t tuningCode);

    RdsExAfList view_{};
    RdsExAfList work_{};
    uint32_t tunedKHz_ = 0;
    Method method_ = Method::None;
    uint8_t firstCode_ = 0;   // the count pair's frequency code
    uint8_t mergeCode_ = 0;   // the tuning code of the last method B list of ours; 0 none
    uint8_t chosenCode_ = 0;  // the tuning code kept while the tuned frequency is unknown
    int remaining_ = 0;       // entries still to come in the list being collected
    bool lfMfNext_ = false;   // method A: the last code was 250
    int32_t lastPair_ = -1;   // the last pair of the list (first << 8 | second); -1 none
    bool published_ = false;  // a complete list was published
};

}  // namespace tavrin
