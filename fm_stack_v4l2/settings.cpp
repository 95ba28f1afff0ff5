/*
 * Parses the timeout strictly: a malformed or out-of-range value yields the default, not an error.
 */
#include "settings.hpp"

#include <cstdlib>
#include <string>

namespace fmv4l2 {
namespace {

constexpr long kTimeoutMaxMs = 600000;

}  // namespace

std::chrono::milliseconds deviceTimeout() {
    const char *text = std::getenv(kTimeoutSetting);
    if (text == nullptr || *text == '\0') return kDefaultTimeout;
    char *end = nullptr;
    const long ms = std::strtol(text, &end, 10);
    // "500ms" stops at the m; an overflow saturates and fails the range check.
    if (*end != '\0' || ms < 1 || ms > kTimeoutMaxMs) return kDefaultTimeout;
    return std::chrono::milliseconds(ms);
}

}  // namespace fmv4l2
