// Any text given as a capture log parses or is refused with a reason; nothing else happens.
#include <group_log.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string error;
    auto log = rdslog::parseGroupLog(
        std::string_view(reinterpret_cast<const char *>(data), size), &error);
    if (!log && error.empty()) __builtin_trap();
    if (log) {
        for (const auto &g : log->groups)
            if (g.complete() && g.missing != 0) __builtin_trap();
    }
    return 0;
}
