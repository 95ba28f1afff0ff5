// The fuzzing build's sleep: the fuzzer's stack answers every request before its entry
// returns, so the settle delays and poll steps of selvor would only slow the run down. The
// executable's definition takes the place of the platform library's.
#include <platform.hpp>

namespace platform {

void sleepMs(uint32_t) {}

}  // namespace platform
