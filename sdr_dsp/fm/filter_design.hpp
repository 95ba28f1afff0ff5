// Low-pass designs shared by the receiver's and the generators' filters.
#pragma once

#include <cstdint>
#include <vector>

namespace sdr::detail {

// Kaiser-windowed low-pass for a filter running at rateHz, passing passHz and attenuating
// by attenuationDb from stopHz on; its DC gain is `gain`. The length is liquid's estimate
// for that transition, rounded up to a multiple of `lengthMultiple` (polyphase banks).
std::vector<float> kaiserLowpass(double rateHz, double passHz, double stopHz, float attenuationDb,
                                 float gain = 1.0f, unsigned lengthMultiple = 1);

// Greatest common divisor, for the rational resamplers' P/Q.
std::uint64_t gcd(std::uint64_t a, std::uint64_t b);

}  // namespace sdr::detail
