// The alternative frequencies of the current station from group 0A block C, methods A and B.
//
// A list starts at a count code (224 + N) and ends at the next one. The pair after the count
// pair tells the method: when it holds the count pair's frequency again, that frequency is
// the list's tuning frequency and the list is method B; otherwise the list is method A,
// unless the station has already sent a method B list (then it is a list whose count pair
// was lost, and ignored). The parity of N tells nothing: stations count either the codes of
// the list (N = 2 x AFs + 1, the standard's reading) or the AFs (N = AFs).
//
// Method A: the N frequencies follow, a frequency sent twice held and counted once; the list
// is complete with N frequencies, or when it ends with N frequency codes received (a station
// that lists a frequency twice). The last complete list is shown; before the first, the
// longest one collected (complete 0).
//
// Method B: only the lists whose tuning frequency is the tuned one are read (while that is
// unknown, those of the first tuning frequency met). Every list of that tuning frequency adds
// to one set, so that a list split in two and lists sent apart for a reused frequency add up
// instead of replacing each other. Each count N is one list of the set: it holds (N - 1) / 2
// AFs, or N when more arrive than that. The set is complete when every list is.
#pragma once

#include <tavrin_extended.h>

#include <cstdint>

namespace tavrin {

class AlternativeFrequencies {
  public:
    // The tuned frequency in kHz (0 unknown): method B keeps the lists of this frequency,
    // or, while it is unknown, of the first tuning frequency it meets.
    void setTunedFrequency(uint32_t kHz) { tunedKHz_ = kHz; }
    // The two codes of a clean block C of a 0A group. True when the view changed.
    bool pair(uint8_t first, uint8_t second);
    // Forgets the station's lists; keeps the tuned frequency.
    void clear();
    const RdsExAfList &view() const { return view_; }

  private:
    enum class Reading : uint8_t { None, Undecided, A, B, Ignored };

    // One count code among the method B lists of our tuning frequency.
    struct BList {
        uint8_t announced;  // N of its count code
        bool ended;         // one of its lists was read up to the next count code
        uint32_t members;   // bit i: entry i of the set came in this list
    };
    static constexpr int kMaxBLists = 8;

    void start(int announced, uint8_t code);
    void end();
    bool tuningPair(uint8_t first, uint8_t second) const;
    bool ours(uint8_t tuningCode);
    void addCode(uint8_t code);                   // method A
    void addPair(uint8_t first, uint8_t second);  // method B, a pair of our tuning frequency
    void beginB();
    bool publish();
    RdsExAfList methodBView() const;
    static int expected(const BList &list);
    static bool complete(const BList &list);

    bool dirty_ = true;  // the lists changed since the view was last built
    RdsExAfList view_{};
    uint32_t tunedKHz_ = 0;
    bool methodB_ = false;  // the station sends method B lists

    // The list being read.
    Reading reading_ = Reading::None;
    int announced_ = 0;      // its N
    uint8_t firstCode_ = 0;  // the count pair's frequency code
    int32_t lastPair_ = -1;  // the last pair (first << 8 | second); -1 none

    // Method A.
    RdsExAfList aWork_{};     // the list being read
    RdsExAfList aShown_{};    // the list shown
    int aCodes_ = 0;          // frequency codes of aWork_ received, repeats included
    bool lfMfNext_ = false;   // the last code was 250
    bool aComplete_ = false;  // a complete list has been shown

    // Method B: the set of our tuning frequency and the lists it came in.
    uint8_t bCode_ = 0;  // our tuning code (the first met while the tuned one is unknown)
    uint32_t bKHz_[RDSEX_AF_CAPACITY] = {};
    uint8_t bFlags_[RDSEX_AF_CAPACITY] = {};
    int bCount_ = 0;
    BList bLists_[kMaxBLists] = {};
    int bListCount_ = 0;
    int bCurrent_ = -1;  // the entry of bLists_ being read; -1 none
};

}  // namespace tavrin
