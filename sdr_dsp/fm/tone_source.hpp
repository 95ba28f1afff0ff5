// Test programme sources: a sine tone and silence.
#pragma once

#include <cstdint>
#include <span>

#include "sdr_dsp/sample_source.hpp"

namespace sdr {

// amplitude·sin(2π·f·n/rate + phase), n counted from 0 at construction. The phase is
// computed from n each sample, so a long run does not drift.
class ToneSource final : public SampleSource {
  public:
    ToneSource(double rateHz, double freqHz, float amplitude, double phaseRad = 0);
    void generate(std::span<float> out) override;

  private:
    double cyclesPerSample_;
    float amplitude_;
    double phase_;
    std::uint64_t n_ = 0;
};

class SilenceSource final : public SampleSource {
  public:
    void generate(std::span<float> out) override;
};

}  // namespace sdr
