// Test multiplex signals around the RDS modulator: real groups from a capture, a pilot, a
// programme tone and white noise at a given Eb/N0 of the RDS channel; and the comparison of
// what a demodulator returns with what was sent.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "group_log.hpp"
#include "rds_demodulator.hpp"
#include "rds_modulator.hpp"
#include "rds_pulse.hpp"

namespace sdr::test {

// The complete groups of a capture in FM_CAPTURE_DIR, at most `limit`; empty when the file is
// not there.
inline std::vector<RdsGroup> captureGroups(const std::string &dir, const std::string &file,
                                           size_t limit) {
    std::string error;
    const auto log = rdslog::readGroupLog(dir + "/" + file, &error);
    std::vector<RdsGroup> groups;
    if (!log) return groups;
    for (const auto &g : log->groups) {
        if (!g.complete()) continue;
        groups.push_back({g.blocks[0], g.blocks[1], g.blocks[2], g.blocks[3]});
        if (groups.size() == limit) break;
    }
    return groups;
}

struct MpxSignal {
    double rate = 240000;
    bool pilot = true;
    float pilotLevel = 0.09f;  // of full deviation
    float rdsLevel = 0.04f;
    float toneLevel = 0.3f;    // a 1 kHz programme tone in the mono band
    double ebN0Db = INFINITY;  // of the RDS channel; INFINITY: no noise
    uint32_t seed = 1;
    RdsModulatorSettings modulator{};
};

// Composes the multiplex of the settings' RDS signal: pilot sin(2 pi 19000 n / rate), the RDS
// signal at its level, the tone, and white noise of one-sided density N0 = Eb / (Eb/N0) with
// Eb the RDS signal's energy per bit.
class MpxComposer {
  public:
    MpxComposer(std::vector<RdsGroup> groups, MpxSignal s)
        : s_(s), rds_(std::move(groups), s.rate, s.modulator), rng_(s.seed) {
        // The RDS power from the signal itself, over a few groups.
        std::vector<float> probe(static_cast<size_t>(rds_.samplesPerGroup() * 4));
        RdsModulator copy = rds_;
        copy.generate(probe);
        double power = 0;
        for (float v : probe) power += static_cast<double>(v) * v;
        power = power / probe.size() * s.rdsLevel * s.rdsLevel;
        const double eb = power / kRdsSymbolRateHz;
        if (std::isfinite(s.ebN0Db)) {
            const double n0 = eb / std::pow(10.0, s.ebN0Db / 10.0);
            sigma_ = std::sqrt(n0 * s.rate / 2.0);
        }
    }

    double samplesPerGroup() const { return rds_.samplesPerGroup(); }

    void generate(std::vector<float> &out) {
        buffer_.resize(out.size());
        rds_.generate(buffer_);
        std::normal_distribution<float> noise(0.0f, static_cast<float>(sigma_));
        for (size_t i = 0; i < out.size(); ++i) {
            const double t = static_cast<double>(n_++) / s_.rate;
            float v = s_.rdsLevel * buffer_[i];
            if (s_.pilot) {
                const double c = t * kPilotHz;
                v += s_.pilotLevel * static_cast<float>(std::sin(2 * M_PI * (c - std::floor(c))));
            }
            const double a = t * 1000.0;
            v += s_.toneLevel * static_cast<float>(std::sin(2 * M_PI * (a - std::floor(a))));
            if (sigma_ > 0) v += noise(rng_);
            out[i] = v;
        }
    }

  private:
    MpxSignal s_;
    RdsModulator rds_;
    std::mt19937 rng_;
    double sigma_ = 0;
    uint64_t n_ = 0;
    std::vector<float> buffer_;
};

inline std::array<uint16_t, 4> dataOf(const std::array<RdsBlock, 4> &g) {
    return {g[0].data, g[1].data, g[2].data, g[3].data};
}

}  // namespace sdr::test
