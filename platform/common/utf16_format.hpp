// printf-style formatting of UTF-16 text for the debug lines of both libraries.
// Conversions: %s (a UTF-16 text), %d (signed), %u (unsigned), %x (hexadecimal), each with
// an optional '0' flag and a width ("%02d", "%04d"), and %%. The output is always
// terminated and never longer than the buffer: what does not fit is cut off.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <type_traits>

#include "platform.hpp"

namespace platform {

struct FormatArg {
    enum class Kind { Signed, Unsigned, Text } kind;
    union {
        int64_t i;
        uint64_t u;
        const char16_t *s;
    };
    template <typename T>
    requires std::is_integral_v<T> && std::is_signed_v<T> FormatArg(T v)
        : kind(Kind::Signed), i(v) {}
    template <typename T>
    requires std::is_integral_v<T> && std::is_unsigned_v<T> FormatArg(T v)
        : kind(Kind::Unsigned), u(v) {}
    FormatArg(const char16_t *v) : kind(Kind::Text), s(v) {}
};

// Formats into out[0 .. units-1]; returns the number of units written before the zero.
size_t formatUtf16(char16_t *out, size_t units, const char16_t *format,
                   std::initializer_list<FormatArg> args);

template <typename... Args>
size_t format(char16_t *out, size_t units, const char16_t *fmt, const Args &...args) {
    return formatUtf16(out, units, fmt, {FormatArg(args)...});
}

// Length of a zero-terminated UTF-16 text.
inline size_t textLength(const char16_t *text) {
    size_t n = 0;
    while (text[n] != 0) ++n;
    return n;
}

// True when needle occurs in text (exact, case-sensitive).
inline bool textContains(const char16_t *text, const char16_t *needle) {
    return std::u16string_view(text).find(needle) != std::u16string_view::npos;
}

// UTF-16 to UTF-8, for people's terminals and the tests.
std::string toUtf8(const char16_t *text);

}  // namespace platform
