// An RDS station on the air for the end-to-end figures: real groups through the RDS modulator
// into a stereo multiplex with pilot and programme tones (240 kHz, as the receiver makes it at
// 2.4 MS/s), FM-modulated to I/Q; and the Eb/N0 of the RDS channel that a C/N gives.
#pragma once

#include <cmath>
#include <complex>
#include <memory>
#include <span>
#include <vector>

#include "fm_modulator.hpp"
#include "mpx_composer.hpp"
#include "rds_modulator.hpp"
#include "tone_source.hpp"

namespace chainbench {

constexpr double kMpxRate = 240000;
constexpr double kIqRate = 2400000;
constexpr double kRdsBitRate = 1187.5;
constexpr double kRdsHz = 57000;
constexpr double kDeviationHz = 75000;
constexpr double kNoiseBandHz = 200000;  // IqChannel's C/N bandwidth

class RdsStation {
  public:
    RdsStation(std::vector<sdr::RdsGroup> groups, double offsetHz = 0)
        : rds_(std::move(groups), kMpxRate),
          left_(kMpxRate, 1000, 0.7f),
          right_(kMpxRate, 3000, 0.5f),
          composer_({.rateHz = kMpxRate}, left_, right_, &rds_),
          modulator_({.mpxRateHz = kMpxRate, .iqRateHz = kIqRate, .offsetHz = offsetHz},
                     composer_) {}

    void generate(std::span<std::complex<float>> iq) { modulator_.generate(iq); }
    // I/Q samples of one group (104 bits), not an integer.
    double iqSamplesPerGroup() const { return rds_.samplesPerGroup() * kIqRate / kMpxRate; }

  private:
    sdr::RdsModulator rds_;
    sdr::ToneSource left_, right_;
    sdr::MpxComposer composer_;
    sdr::FmModulator modulator_;
};

// The RDS signal's power in the multiplex (1.0 = 75 kHz deviation) at the composer's
// injection, measured over a stretch of the groups.
inline double rdsPower(const std::vector<sdr::RdsGroup> &groups) {
    sdr::RdsModulator rds(groups, kMpxRate);
    std::vector<float> probe(static_cast<size_t>(rds.samplesPerGroup() * 200));
    rds.generate(probe);
    double power = 0;
    for (float v : probe) power += double(v) * v;
    const double level = sdr::MpxComposerSettings{}.rdsLevel;
    return power / double(probe.size()) * level * level;
}

// Above the FM threshold the discriminator turns white I/Q noise of density N0 (two-sided,
// against carrier power C) into multiplex noise of one-sided density f²·N0/C in Hz²/Hz,
// (f/75 kHz)²·N0/C on the multiplex's scale. With N0/C = 1/(C/N · 200 kHz), at the RDS
// carrier: Eb/N0 = P_rds/1187.5 · C/N · 200 kHz · (75 kHz / 57 kHz)². The slope across the
// RDS band (±2.4 kHz) moves it by less than 0.05 dB.
inline double ebN0FromCnDb(double cnDb, double rdsPowerValue) {
    const double ratio = rdsPowerValue / kRdsBitRate * kNoiseBandHz * (kDeviationHz / kRdsHz) *
                         (kDeviationHz / kRdsHz);
    return cnDb + 10 * std::log10(ratio);
}
inline double cnFromEbN0Db(double ebN0Db, double rdsPowerValue) {
    return ebN0Db - (ebN0FromCnDb(0, rdsPowerValue));
}

}  // namespace chainbench
