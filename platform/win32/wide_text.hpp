// Conversions between the platform's char16_t texts, Win32's wchar_t and narrow paths.
#pragma once

#include <string>

namespace platform::backend {

// wchar_t is UTF-16 on Windows: the same code units under another type.
inline const wchar_t *wide(const char16_t *text) {
    static_assert(sizeof(wchar_t) == sizeof(char16_t));
    return reinterpret_cast<const wchar_t *>(text);
}

// A UTF-8 path for the wide file functions; invalid input gives an empty text.
std::wstring widenUtf8(const std::string &text);

// The entry name for GetProcAddress: ASCII, other units as '?', as on POSIX.
std::string narrowAscii(const char16_t *text);

}  // namespace platform::backend
