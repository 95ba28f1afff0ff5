// Debug text for the client's debug function (registered with FMSetDebugFunction).
#pragma once

#include <cstddef>
#include <utf16_format.hpp>

namespace selvor {

// Units of the formatting buffer, terminating zero included.
inline constexpr size_t kDebugLineUnits = 256;

// Passes a fixed text to the debug function unformatted, when one is set.
void clientDebugText(const char16_t *text);

// Formats with the platform's wide printf conventions into kDebugLineUnits units (at most 255
// characters and a zero) and passes the line to the debug function. Nothing is formatted
// while no debug function is set.
void clientDebugPrintArgs(const char16_t *format, std::initializer_list<platform::FormatArg> args);

template <typename... Args>
void clientDebugPrint(const char16_t *format, const Args &...args) {
    clientDebugPrintArgs(format, {platform::FormatArg(args)...});
}

}  // namespace selvor
