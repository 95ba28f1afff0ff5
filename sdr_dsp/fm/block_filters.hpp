// liquid's decimators and rational resamplers take fixed block sizes; these wrappers take
// any number of samples and keep the remainder for the next call.
#pragma once

#include <complex>
#include <cstdint>
#include <span>
#include <vector>

#include "liquid_handle.hpp"

namespace sdr::detail {

using Complex = std::complex<float>;

// Low-pass and keep one sample in `factor` (factor 1: the filter alone).
class BlockDecimator {
  public:
    BlockDecimator(unsigned factor, const std::vector<float> &taps);
    void process(std::span<const Complex> in, std::vector<Complex> &out);
    void reset();

  private:
    unsigned factor_;
    FirDecimPtr decim_;
    FirFiltPtr filter_;
    std::vector<Complex> pending_;
};

// Exact rate change inRate → outRate (integers in Hz, reduced to P/Q), through a Kaiser
// low-pass with the given edges; the passband gain is 1.
class BlockResampler {
  public:
    BlockResampler(std::uint64_t inRateHz, std::uint64_t outRateHz, double passHz, double stopHz,
                   float attenuationDb);
    void process(std::span<const Complex> in, std::vector<Complex> &out);
    unsigned interpolation() const { return interp_; }
    unsigned decimation() const { return decim_; }

  private:
    unsigned interp_;
    unsigned decim_;
    RationalResamplerPtr resampler_;
    std::vector<Complex> pending_;
};

}  // namespace sdr::detail
