// The noise floor of the whole I/Q band: what a channel with no station in it would hold.
// Signal strength is read against it, as carrier to noise, so that it means the same at any
// gain of the tuner and in any recording, whose level is the recorder's choice.
#pragma once

#include <complex>
#include <memory>
#include <span>
#include <vector>

#include "liquid_handle.hpp"

namespace sdr {

class BandNoiseFloor {
  public:
    explicit BandNoiseFloor(double iqRateHz);
    BandNoiseFloor(const BandNoiseFloor &) = delete;
    BandNoiseFloor &operator=(const BandNoiseFloor &) = delete;
    ~BandNoiseFloor();

    // Looks at the next samples: a fresh estimate from the first block, then one every
    // kEverySeconds (a few short transforms each, a small share of the receiver's work).
    void observe(std::span<const std::complex<float>> iq);
    bool known() const { return known_; }
    // The noise power in a bandwidth, against a full-scale complex sine (|x| = 1): from the
    // quieter bins of the band's spectrum, which lie between its stations.
    double powerIn(double bandwidthHz) const;

    static constexpr double kEverySeconds = 0.1;
    static constexpr unsigned kPoints = 256;
    static constexpr unsigned kFrames = 16;

  private:
    double rate_;
    size_t sinceEstimate_ = 0;
    bool known_ = false;
    double noisePerSample_ = 0;  // the noise's variance: its power over the whole band
    std::vector<float> window_;
    double windowEnergy_ = 0;
    std::vector<std::complex<float>> in_, out_;
    std::vector<double> power_;  // the periodograms of the estimate under way, summed
    unsigned frames_ = 0;
    std::vector<double> bins_;
    struct PlanDeleter {
        void operator()(void *plan) const;
    };
    std::unique_ptr<void, PlanDeleter> plan_;
};

}  // namespace sdr
