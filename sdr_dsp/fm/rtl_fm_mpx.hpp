// The multiplex as rtl_fm -M fm writes it: raw signed 16-bit samples, native byte order, at
// the rate given with -s (e.g. 171 kHz), each the phase step over one sample with π = 2^14.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace sdr {

// Appends the samples to mpx on this library's scale (1.0 = 75 kHz deviation at rateHz),
// ready for MpxDecoder. rateHz must be positive.
void appendRtlFmMpx(std::span<const std::int16_t> samples, double rateHz, std::vector<float> &mpx);

}  // namespace sdr
