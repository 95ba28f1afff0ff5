/*
 * Formats each debug line in a stack buffer of its own, so calls share no state.
 */
#include "debug_print.hpp"

namespace tavrin {

void writeDebugLine(const char16_t *format, std::initializer_list<platform::FormatArg> args) {
    char16_t line[kDebugLineUnits] = {};
    platform::formatUtf16(line, kDebugLineUnits, format, args);
    platform::debugOutput(line);
}

}  // namespace tavrin
