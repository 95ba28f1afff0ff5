// The decoder's debug lines, to the platform's debugger output.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <platform.hpp>
#include <utf16_format.hpp>

namespace tavrin {

// Units of the line buffer, terminator included; longer lines are cut off.
inline constexpr size_t kDebugLineUnits = 256;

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

}  // namespace tavrin
