// The decoder's debug lines, to the platform's debugger output.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <platform.hpp>
#include <utf16_format.hpp>

namespace tavrin {

// Units of a line buffer, terminator included; longer lines are cut off.
inline constexpr size_t kDebugLineUnits = 256;
using DebugLine = char16_t[kDebugLineUnits];

// Formats the arguments into a zero-filled line buffer and writes it to the debugger output.
void writeDebugLine(const char16_t *format, std::initializer_list<platform::FormatArg> args);

// printf-style (see utf16_format.hpp). With no debugger attached nothing is formatted: the
// decoder writes a line for every group, and nobody is usually listening.
template <typename... Args>
inline void debugPrint(const char16_t *format, const Args &...args) {
    if (!platform::debuggerAttached()) [[likely]]
        return;
    writeDebugLine(format, {platform::FormatArg(args)...});
}

// Formats a line exactly as debugPrint would, into a buffer of the caller's, for lines that
// are worth formatting once and writing many times.
template <typename... Args>
inline void formatDebugLine(DebugLine &line, const char16_t *format, const Args &...args) {
    for (char16_t &unit : line) unit = 0;
    platform::format(line, kDebugLineUnits, format, args...);
}

// Writes a line formatted earlier; nothing happens while no debugger is attached.
inline void debugPrintLine(const DebugLine &line) {
    if (!platform::debuggerAttached()) [[likely]]
        return;
    platform::debugOutput(line);
}

}  // namespace tavrin
