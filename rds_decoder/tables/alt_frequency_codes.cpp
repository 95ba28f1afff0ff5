#include "alt_frequency_codes.hpp"

namespace tavrin::rds {
namespace {

constexpr uint8_t kNotToBeUsed = 0;
constexpr uint8_t kLastVhf = 204;
constexpr uint8_t kFiller = 205;
constexpr uint8_t kNoAfs = 224;
constexpr uint8_t kMostAfs = 249;
constexpr uint8_t kLfMfFollows = 250;
constexpr uint32_t kVhfBaseKHz = 87500;
constexpr uint32_t kVhfStepKHz = 100;

// Table 12: code 1 is 153 kHz, code 16 is 531 kHz, both on the 9 kHz raster.
constexpr uint8_t kLastLf = 15;
constexpr uint8_t kLastMf = 135;
constexpr uint32_t kLfBaseKHz = 144;
constexpr uint32_t kMfBaseKHz = 387;
constexpr uint32_t kLfMfStepKHz = 9;

constexpr AfCode kind(AfCodeKind k) {
    return {k, 0, 0};
}

AfCode decodeLfMf(uint8_t code) {
    if (code == 0 || code > kLastMf) return kind(AfCodeKind::NotAssigned);
    const uint32_t base = code <= kLastLf ? kLfBaseKHz : kMfBaseKHz;
    return {AfCodeKind::Frequency, base + kLfMfStepKHz * code, 0};
}

}  // namespace

AfCode decodeAfCode(uint8_t code, bool lfMf) {
    if (lfMf) return decodeLfMf(code);
    if (code == kNotToBeUsed) return kind(AfCodeKind::NotUsed);
    if (code <= kLastVhf) return {AfCodeKind::Frequency, kVhfBaseKHz + kVhfStepKHz * code, 0};
    if (code == kFiller) return kind(AfCodeKind::Filler);
    if (code >= kNoAfs && code <= kMostAfs)
        return {AfCodeKind::Count, 0, static_cast<uint8_t>(code - kNoAfs)};
    if (code == kLfMfFollows) return kind(AfCodeKind::LfMfFollows);
    return kind(AfCodeKind::NotAssigned);
}

}  // namespace tavrin::rds
