/*
 * Designs Kaiser low-pass taps with liquid, turning edges in Hz into fractions of the sample rate
 * and scaling the result to the wanted DC gain.
 */
#include "filter_design.hpp"

#include <liquid/liquid.h>

#include <algorithm>
#include <numeric>
#include <stdexcept>

namespace sdr::detail {

std::vector<float> kaiserLowpass(double rateHz, double passHz, double stopHz, float attenuationDb,
                                 float gain, unsigned lengthMultiple) {
    // Written as a negation so that NaN edges are refused too.
    if (!(passHz > 0 && stopHz > passHz && passHz < rateHz / 2))
        throw std::invalid_argument("low-pass edges out of order");
    // A stop edge past Nyquist means the band above the passband is all the filter sees.
    const double stop = std::min(stopHz, rateHz / 2);
    const float transition = static_cast<float>((stop - passHz) / rateHz);
    unsigned length = estimate_req_filter_len(transition, attenuationDb);
    length = std::max(length, 3u);
    // Rounds up: 45 taps with a multiple of 10 become 50.
    if (lengthMultiple > 1)
        length = (length + lengthMultiple - 1) / lengthMultiple * lengthMultiple;
    std::vector<float> taps(length);
    const float cutoff = static_cast<float>((passHz + stop) / 2 / rateHz);
    liquid_firdes_kaiser(length, cutoff, attenuationDb, 0.0f, taps.data());
    const double sum = std::accumulate(taps.begin(), taps.end(), 0.0);
    // Dividing by the sum makes the taps add up to gain.
    for (float &tap : taps) tap = static_cast<float>(tap * gain / sum);
    return taps;
}

std::uint64_t gcd(std::uint64_t a, std::uint64_t b) {
    return std::gcd(a, b);
}

}  // namespace sdr::detail
