#include "client_debug.hpp"

#include "library_state.hpp"

namespace selvor {

void clientDebugText(const char16_t *text) {
    FmDebugFunction function = library().debugFunction.load(std::memory_order_acquire);
    if (function != nullptr && text != nullptr) function(text);
}

void clientDebugPrintArgs(const char16_t *format, std::initializer_list<platform::FormatArg> args) {
    if (library().debugFunction.load(std::memory_order_acquire) == nullptr) return;
    char16_t line[kDebugLineUnits] = {};
    platform::formatUtf16(line, kDebugLineUnits, format, args);
    // The client may have switched debug output off while the line was being formatted.
    FmDebugFunction function = library().debugFunction.load(std::memory_order_acquire);
    if (function != nullptr) function(line);
}

}  // namespace selvor
