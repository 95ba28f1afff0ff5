// The RDS reference tables the full decoder and its exports use.
#pragma once

#if __has_include("rds_charset.hpp")
#include "alt_frequency_codes.hpp"
#include "country_codes.hpp"
#include "program_type_names.hpp"
#include "rbds_call_letters.hpp"
#include "rds_charset.hpp"
#include "rt_plus_content_types.hpp"
#else
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tavrin::rds {
enum class CodeTable : uint8_t { G0, G1, G2 };
// Widens each byte to one char16_t of the same value and stops at the first 0x0D, at count, or
// when only the unit for the terminator is left; the result does not count that terminator. Five
// bytes without 0x0D and outUnits 4 give three units, a zero and the return value 3.
inline size_t decodeText(const uint8_t *bytes, size_t count, char16_t *out, size_t outUnits) {
    // Without room for the terminator nothing may be written, since the store after the loop needs
    // one unit.
    if (outUnits == 0) return 0;
    size_t n = 0;
    for (size_t i = 0; i < count && n + 1 < outUnits && bytes[i] != 0x0D; ++i) out[n++] = bytes[i];
    out[n] = 0;
    return n;
}
enum class PtyNameTable : uint8_t { Rds, Rbds };
inline std::string_view programTypeName(int32_t, PtyNameTable, bool) {
    return {};
}
inline std::string_view countryCode(uint8_t, uint8_t) {
    return {};
}
inline std::string_view countryName(uint8_t, uint8_t) {
    return {};
}
inline std::string_view languageName(uint8_t) {
    return {};
}
inline std::string_view rbdsCallLetters(uint16_t, char (&)[5]) {
    return {};
}
enum class AfCodeKind : uint8_t { NotUsed, Frequency, Filler, NotAssigned, Count, LfMfFollows };
struct AfCode {
    AfCodeKind kind;
    uint32_t kHz;
    uint8_t count;
};
inline AfCode decodeAfCode(uint8_t code, bool lfMf) {
    if (lfMf) {
        if (code >= 1 && code <= 15) return {AfCodeKind::Frequency, 144u + 9u * code, 0};
        // The second base skips the gap between the two bands while the step stays 9: code 15
        // gives 279 kHz and code 16 gives 387 + 144 = 531 kHz.
        if (code >= 16 && code <= 135) return {AfCodeKind::Frequency, 387u + 9u * code, 0};
        return {AfCodeKind::NotUsed, 0, 0};
    }
    // Code 100 gives 87500 + 10000 = 97500 kHz.
    if (code >= 1 && code <= 204) return {AfCodeKind::Frequency, 87500u + 100u * code, 0};
    if (code == 205) return {AfCodeKind::Filler, 0, 0};
    if (code >= 224 && code <= 249) return {AfCodeKind::Count, 0, static_cast<uint8_t>(code - 224)};
    if (code == 250) return {AfCodeKind::LfMfFollows, 0, 0};
    return {AfCodeKind::NotAssigned, 0, 0};
}
inline std::string_view rtPlusContentTypeName(uint8_t) {
    return {};
}
}  // namespace tavrin::rds
#endif
