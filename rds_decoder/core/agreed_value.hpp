// A value that changes only when two consecutive readings agree: a single corrupted group
// that passed the receiver's checks then never shows.
#pragma once

namespace tavrin {

template <typename T>
class AgreedValue {
  public:
    // One reading; true when the agreed value changed (its first agreement included).
    bool update(T reading) {
        if (known_ && reading == value_) {
            pending_ = false;
            return false;
        }
        if (pending_ && reading == candidate_) {
            value_ = reading;
            known_ = true;
            pending_ = false;
            return true;
        }
        candidate_ = reading;
        pending_ = true;
        return false;
    }
    bool known() const { return known_; }
    // Meaningful when known().
    T value() const { return value_; }

  private:
    T value_{};
    T candidate_{};
    bool known_ = false;
    bool pending_ = false;
};

}  // namespace tavrin
