#include "rtl_fm_mpx.hpp"

namespace sdr {

void appendRtlFmMpx(std::span<const std::int16_t> samples, double rateHz, std::vector<float> &mpx) {
    // A step of 2π·75000/rate radians is 1.0; π radians is 16384 counts.
    const float scale = float(rateHz / (2 * 75000.0 * 16384.0));
    mpx.reserve(mpx.size() + samples.size());
    for (std::int16_t s : samples) mpx.push_back(float(s) * scale);
}

}  // namespace sdr
