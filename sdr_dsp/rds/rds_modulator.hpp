// The RDS signal of a list of groups, as a sample source for the multiplex: checkwords with
// their offsets, differential coding, biphase symbols shaped to the standard's spectrum, on a
// 57 kHz carrier sin(2 pi 57000 n / rate) that is in phase with a pilot sin(2 pi 19000 n /
// rate) counted from the same first sample n = 0. Peak amplitude 1: whoever composes the
// multiplex scales it to its injection level.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "../sample_source.hpp"

namespace sdr {

using RdsGroup = std::array<uint16_t, 4>;  // blocks A, B, C, D

struct RdsModulatorSettings {
    // Faults of a transmitter, for test signals: the carrier this far off 57 kHz (then no
    // longer locked to the pilot), and the symbol rate this many millionths off 1187.5 Hz.
    double carrierOffsetHz = 0.0;
    double symbolRatePpm = 0.0;
};

class RdsModulator final : public SampleSource {
  public:
    // Sends groups in order and starts over after the last. Block C of a version B group (bit
    // 11 of block B set) gets offset C'. Throws std::invalid_argument for an empty list or a
    // rate below 128 kHz (the carrier's band must fit).
    RdsModulator(std::vector<RdsGroup> groups, double sampleRateHz,
                 RdsModulatorSettings settings = {});

    // The next samples; never runs dry. Not thread-safe: one caller at a time.
    void generate(std::span<float> out) override;

    // The number of samples one group lasts (104 symbols) at this rate, not an integer.
    double samplesPerGroup() const;

  private:
    void appendGroupSymbols();

    std::vector<RdsGroup> groups_;
    double rate_;
    RdsModulatorSettings settings_;
    double symbolRate_;
    double scale_ = 1.0;
    // The pulse tabulated per 1/kTableSteps of a symbol over its span.
    std::vector<float> pulse_;
    std::vector<int8_t> symbols_;  // symbols from index symbolBase_ on
    int64_t symbolBase_ = 0;
    size_t nextGroup_ = 0;
    uint8_t lastSymbol_ = 0;
    uint64_t n_ = 0;
};

}  // namespace sdr
