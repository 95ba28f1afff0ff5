// The pause between reads of a device that polls readable while its reads fail (EIO, or 0
// bytes): without one the reader would spin a core. It doubles from kFirst to kMost and ends
// with the first read that succeeds, so RDS comes back within kMost of the device's recovery.
#pragma once

#include <algorithm>
#include <chrono>
#include <optional>

namespace fmv4l2 {

class ReadBackoff {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kFirst{10};
    static constexpr std::chrono::milliseconds kMost{500};

    // A read failed at now. Returns true for the first failure of a run, the one to report.
    bool failed(Clock::time_point now) {
        const bool first = pause_ == std::chrono::milliseconds::zero();
        pause_ = first ? kFirst : std::min(pause_ * 2, kMost);
        until_ = now + pause_;
        return first;
    }
    void succeeded() { pause_ = std::chrono::milliseconds::zero(); }
    // Until when not to read, if now is within a pause.
    std::optional<Clock::time_point> pausedUntil(Clock::time_point now) const {
        if (now >= until_) return std::nullopt;
        return until_;
    }

  private:
    std::chrono::milliseconds pause_{0};  // zero: the last read succeeded
    Clock::time_point until_{};
};

}  // namespace fmv4l2
