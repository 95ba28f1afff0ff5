// One station of the test band: its stereo tones and the RDS of a group log composed into a
// multiplex, and that multiplex on an FM carrier at its place in the recording.
#pragma once

#include <complex>
#include <fm_modulator.hpp>
#include <memory>
#include <mpx_composer.hpp>
#include <rds_modulator.hpp>
#include <span>
#include <string>
#include <tone_source.hpp>
#include <vector>

#include "signal_options.hpp"

namespace fmsignal {

// The composer's rate: the receivers' multiplex rate, a tenth of the default I/Q rate.
inline constexpr double kMpxRateHz = 240000;
// Each tone's peak: headroom for the pre-emphasis of a tone up to 15 kHz stays with the
// composer's programme level.
inline constexpr float kToneAmplitude = 0.5f;

// The complete groups of a group log, in order; empty with *error naming the file when it
// cannot be read or holds none.
std::vector<sdr::RdsGroup> completeGroups(const std::string &path, std::string *error);

// Not thread-safe: one thread generates. Not copyable: the parts refer to each other.
class StationSignal {
  public:
    // Throws std::invalid_argument where a generator refuses its settings.
    StationSignal(const StationSetting &station, std::vector<sdr::RdsGroup> groups);
    StationSignal(const StationSignal &) = delete;
    StationSignal &operator=(const StationSignal &) = delete;

    // The next multiplex samples at kMpxRateHz.
    void multiplex(std::span<float> out) { composer_->generate(out); }
    // From now on also a carrier of this amplitude at offsetHz from the I/Q centre.
    void placeCarrier(double iqRateHz, double offsetHz, float amplitude);
    // Adds the carrier's next I/Q samples to out (placeCarrier first).
    void addCarrier(std::span<std::complex<float>> out) { modulator_->addTo(out); }

  private:
    std::unique_ptr<sdr::SampleSource> left_, right_;
    std::unique_ptr<sdr::RdsModulator> rds_;
    std::unique_ptr<sdr::MpxComposer> composer_;
    std::unique_ptr<sdr::FmModulator> modulator_;
};

}  // namespace fmsignal
