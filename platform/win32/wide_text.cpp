/*
 * Turns UTF-8 into wide text in two passes, one to measure and one to convert, and cuts UTF-16
 * down to ASCII.
 */
#include "wide_text.hpp"

#include <windows.h>

namespace platform::backend {

std::wstring widenUtf8(const std::string &text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    const int units =
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    // Malformed UTF-8 makes the measuring call return 0, so no partly converted text comes out.
    if (units <= 0) return {};
    std::wstring out(static_cast<size_t>(units), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, out.data(), units);
    return out;
}

std::string narrowAscii(const char16_t *text) {
    std::string s;
    for (; *text != 0; ++text) s += *text < 0x80 ? static_cast<char>(*text) : '?';
    return s;
}

}  // namespace platform::backend
