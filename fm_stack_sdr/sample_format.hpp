// The sample formats of I/Q recordings and streams (SigMF's names for them), and their
// conversion to complex floats of full scale 1.
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace fmsdr {

enum class SampleFormat {
    Cu8,     // unsigned 8-bit I then Q, 127.5 the zero (RTL-SDR's own)
    Ci16Le,  // signed 16-bit little-endian I then Q
    Cf32Le,  // 32-bit IEEE float little-endian I then Q
};

// SigMF's core:datatype ("cu8", "ci16_le", "cf32_le"); nullopt for any other.
std::optional<SampleFormat> sampleFormatNamed(std::string_view name);
// Bytes of one complex sample.
size_t bytesPerSample(SampleFormat format);
// Converts whole samples of bytes into out (out.size() * bytesPerSample bytes are read).
void convertSamples(SampleFormat format, const uint8_t *bytes, std::span<std::complex<float>> out);

}  // namespace fmsdr
