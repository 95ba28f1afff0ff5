// A source of real samples at a rate its maker fixed: the signal generators hand their output
// to each other through it (an RDS signal into a multiplex, a multiplex into a modulator).
#pragma once

#include <span>

namespace sdr {

class SampleSource {
  public:
    virtual ~SampleSource() = default;
    // Fills out with the next samples; a source never runs dry.
    virtual void generate(std::span<float> out) = 0;
};

}  // namespace sdr
