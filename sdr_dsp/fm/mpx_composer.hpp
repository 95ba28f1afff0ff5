// A stereo FM multiplex from two programme sources: (L+R)/2, the 19 kHz pilot, (L−R)/2 on a
// 38 kHz double-sideband suppressed carrier, and an optional RDS signal.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "sdr_dsp/sample_source.hpp"

namespace sdr {

struct MpxComposerSettings {
    double rateHz = 240000;
    // Pre-emphasis time constant of the programme: 50 µs, 75 µs, or 0 for none.
    double preemphasisUs = 50;
    // Deviation shares, 1.0 = 75 kHz. The programme's peak (|L|, |R| ≤ 1) is programmeLevel;
    // the pilot and RDS come on top of it, as stations run them: 0.9 + 0.09 + 0.04 = 1.03.
    float programmeLevel = 0.9f;
    float pilotLevel = 0.09f;
    // Multiplies the RDS source's samples, whose peak is taken as 1.0: 4 % (3 kHz).
    float rdsLevel = 0.04f;
    // false: mono (L+R)/2 only, with neither pilot nor subcarrier.
    bool stereo = true;
};

// The pilot is pilotLevel·sin(2π·19000·n/rate) and the subcarrier sin(2π·38000·n/rate),
// both from n = 0 at construction, so an RDS source whose 57 kHz carrier is
// sin(2π·57000·n/rate) from its own n = 0 is locked to this pilot when both start together.
//
// The sources are not owned and must outlive the composer; each is asked for as many
// samples as the composer makes, at the composer's rate. The programme is taken as limited
// to 15 kHz. Not thread-safe: one thread generates.
class MpxComposer final : public SampleSource {
  public:
    // Throws std::invalid_argument for a rate below 128 kHz or a negative time constant.
    MpxComposer(const MpxComposerSettings &settings, SampleSource &left, SampleSource &right,
                SampleSource *rds = nullptr);
    void generate(std::span<float> out) override;

  private:
    MpxComposerSettings settings_;
    SampleSource &left_;
    SampleSource &right_;
    SampleSource *rds_;
    // Pre-emphasis is the exact inverse of the receivers' one-pole de-emphasis at this rate.
    float pole_;
    float lastLeft_ = 0, lastRight_ = 0;
    std::uint64_t n_ = 0;
    std::vector<float> l_, r_, rdsBuffer_;
};

}  // namespace sdr
