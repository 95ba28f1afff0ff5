// The stack's settings from the environment, read at FM_Init (README: settings).
#pragma once

#include <chrono>

namespace fmv4l2 {

inline constexpr const char *kTimeoutSetting = "FM_V4L2_TIMEOUT_MS";
inline constexpr std::chrono::milliseconds kDefaultTimeout{10000};

// FM_V4L2_TIMEOUT_MS, 1 to 600000: how long the stack waits for a device call that does not
// return (a seek not ended by then is answered as failed; FM_Destroy waits no longer for the
// session's threads). kDefaultTimeout when unset or not such a number.
std::chrono::milliseconds deviceTimeout();

}  // namespace fmv4l2
