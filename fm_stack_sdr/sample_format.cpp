/*
 * Maps format names to sample sizes and turns raw little-endian or 8-bit I/Q bytes into complex
 * floats. Multi-byte values are put together byte by byte, so neither the host's byte order nor
 * the alignment of the input matters.
 */
#include "sample_format.hpp"

#include <cstring>

namespace fmsdr {
namespace {

constexpr float kU8Zero = 127.5f;
// Maps -32768 to exactly -1, while 32767 stays just below 1.
constexpr float kI16Scale = 1.0f / 32768.0f;

// The bytes 00 80 give 0x8000, which the signed cast turns into -32768.
int16_t int16At(const uint8_t *p) {
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}

float floatAt(const uint8_t *p) {
    const uint32_t bits = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                          (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    float f = 0.0f;
    // Copies the bit pattern, as a pointer cast would break the aliasing rules: 00 00 80 3F
    // becomes 1.0.
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

}  // namespace

std::optional<SampleFormat> sampleFormatNamed(std::string_view name) {
    if (name == "cu8") return SampleFormat::Cu8;
    if (name == "ci16_le") return SampleFormat::Ci16Le;
    if (name == "cf32_le") return SampleFormat::Cf32Le;
    return std::nullopt;
}

size_t bytesPerSample(SampleFormat format) {
    switch (format) {
        case SampleFormat::Cu8:
            return 2;
        case SampleFormat::Ci16Le:
            return 4;
        case SampleFormat::Cf32Le:
            return 8;
    }
    // Reached only by a value outside the enumerators.
    return 2;
}

void convertSamples(SampleFormat format, const uint8_t *bytes, std::span<std::complex<float>> out) {
    switch (format) {
        case SampleFormat::Cu8:
            // Byte 0 gives -1 and 255 gives 1; no byte gives exactly 0, as 127 and 128 fall evenly
            // either side.
            for (size_t i = 0; i < out.size(); ++i)
                out[i] = {(bytes[2 * i] - kU8Zero) / kU8Zero,
                          (bytes[2 * i + 1] - kU8Zero) / kU8Zero};
            return;
        case SampleFormat::Ci16Le:
            for (size_t i = 0; i < out.size(); ++i)
                out[i] = {int16At(bytes + 4 * i) * kI16Scale,
                          int16At(bytes + 4 * i + 2) * kI16Scale};
            return;
        case SampleFormat::Cf32Le:
            // Floats pass through unscaled and unclamped, so values beyond 1 or NaN reach the
            // caller.
            for (size_t i = 0; i < out.size(); ++i)
                out[i] = {floatAt(bytes + 8 * i), floatAt(bytes + 8 * i + 4)};
            return;
    }
}

}  // namespace fmsdr
