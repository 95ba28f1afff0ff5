#include "debug_print.hpp"

#include <algorithm>

namespace tavrin {

void writeDebugLine(const char16_t *format, std::initializer_list<platform::FormatArg> args) {
    // Zero-filled once and put back to zeros after each line: clearing the units just used
    // costs a fraction of filling all 512 bytes for every group.
    thread_local char16_t line[kDebugLineUnits] = {};
    const size_t used = platform::formatUtf16(line, kDebugLineUnits, format, args);
    platform::debugOutput(line);
    std::fill_n(line, used, char16_t{0});
}

}  // namespace tavrin
