#include "alt_frequency_codes.hpp"

namespace tavrin::rds {
namespace {

// Table 12: code 1 is 153 kHz, code 16 is 531 kHz, both on the 9 kHz raster.
constexpr uint8_t kLastLf = 15;
constexpr uint8_t kLastMf = 135;
constexpr uint32_t kLfBaseKHz = 144;
constexpr uint32_t kMfBaseKHz = 387;
constexpr uint32_t kLfMfStepKHz = 9;

AfCode decodeLfMf(uint8_t code) {
    if (code == 0 || code > kLastMf) return {AfCodeKind::NotAssigned, 0, 0};
    const uint32_t base = code <= kLastLf ? kLfBaseKHz : kMfBaseKHz;
    return {AfCodeKind::Frequency, base + kLfMfStepKHz * code, 0};
}

}  // namespace

AfCode decodeAfCode(uint8_t code, bool lfMf) {
    return lfMf ? decodeLfMf(code) : decodeVhfAfCode(code);
}

}  // namespace tavrin::rds
