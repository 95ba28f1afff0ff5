// A multiplex to complex baseband: the station's FM carrier at an offset from the I/Q centre.
#pragma once

#include <complex>
#include <span>
#include <vector>

#include "block_filters.hpp"
#include "liquid_handle.hpp"
#include "sdr_dsp/sample_source.hpp"

namespace sdr {

struct FmModulatorSettings {
    // Both whole numbers of Hz; the multiplex is resampled exactly to the I/Q rate.
    double mpxRateHz = 240000;
    double iqRateHz = 2400000;
    // The carrier's place relative to the I/Q centre, within ±iqRate/2.
    double offsetHz = 0;
    // The carrier's amplitude (power amplitude²): 1.0 is a full-scale complex sample.
    float amplitude = 1.0f;
    // The deviation of an MPX sample of 1.0.
    double deviationHz = 75000;
};

// Not owning mpx, which must outlive the modulator and produce at mpxRateHz. Not
// thread-safe: one thread generates. Several modulators adding into one buffer make a band.
class FmModulator {
  public:
    // Throws std::invalid_argument for rates that are not whole positive numbers of Hz, an
    // I/Q rate below the multiplex rate or an offset outside ±iqRate/2.
    FmModulator(const FmModulatorSettings &settings, SampleSource &mpx);
    FmModulator(const FmModulator &) = delete;
    FmModulator &operator=(const FmModulator &) = delete;
    ~FmModulator();

    // Writes the next out.size() I/Q samples.
    void generate(std::span<std::complex<float>> out);
    // Adds the next out.size() I/Q samples to out.
    void addTo(std::span<std::complex<float>> out);

  private:
    void fill(std::size_t n);

    FmModulatorSettings settings_;
    SampleSource &mpx_;
    detail::BlockResampler resampler_;
    detail::FreqModPtr modulator_;
    detail::NcoPtr offset_;
    std::vector<float> mpxBlock_;
    std::vector<std::complex<float>> mpxComplex_;
    std::vector<std::complex<float>> upsampled_;
    std::size_t upsampledUsed_ = 0;
    std::vector<std::complex<float>> iq_;
    std::vector<float> message_;
};

}  // namespace sdr
