/*
 * Generates an RDS subcarrier signal that repeats a list of groups endlessly. Blocks are encoded
 * and differentially coded into a queue of ±1 symbols, which generate() extends on demand and
 * trims behind itself. Each sample sums the shaped pulses that overlap it, read from a table built
 * in the constructor, and multiplies the scaled sum by the carrier. Time comes from a sample
 * counter that runs on across calls, so block lengths do not affect the signal.
 */
#include "rds_modulator.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "block_codec.hpp"
#include "rds_pulse.hpp"

namespace sdr {
namespace {

constexpr int kTableSteps = 512;  // table points per symbol period
constexpr int kHalfSpanSteps = static_cast<int>(kRdsPulseHalfSpan) * kTableSteps;

}  // namespace

RdsModulator::RdsModulator(std::vector<RdsGroup> groups, double sampleRateHz,
                           RdsModulatorSettings settings)
    : groups_(std::move(groups)),
      rate_(sampleRateHz),
      settings_(settings),
      symbolRate_(kRdsSymbolRateHz * (1.0 + settings.symbolRatePpm * 1e-6)) {
    if (groups_.empty()) throw std::invalid_argument("RdsModulator needs at least one group");
    // Written as a negated comparison so that NaN is rejected too.
    if (!(rate_ >= 128000.0)) throw std::invalid_argument("RdsModulator needs 128 kHz or more");
    pulse_.resize(2 * kHalfSpanSteps + 2);
    for (int i = 0; i <= 2 * kHalfSpanSteps; ++i) {
        pulse_[i] =
            static_cast<float>(rdsPulse(static_cast<double>(i - kHalfSpanSteps) / kTableSteps));
    }
    pulse_.back() = 0.0f;
    // The largest value any symbol sequence reaches is the sum of the pulses' magnitudes at
    // the worst point of a symbol period: scale that to 1.
    double peak = 0.0;
    for (int step = 0; step < kTableSteps; ++step) {
        double sum = 0.0;
        for (int k = -4; k <= 4; ++k) {
            sum += std::fabs(rdsPulse(static_cast<double>(step) / kTableSteps + k));
        }
        peak = std::max(peak, sum);
    }
    scale_ = 1.0 / peak;
}

double RdsModulator::samplesPerGroup() const {
    // A group is 4 blocks of 26 bits, one symbol per bit. At 171 kHz and 1187.5 symbols/s that is
    // 144 · 104 = 14976 samples.
    return 104.0 * rate_ / symbolRate_;
}

void RdsModulator::appendGroupSymbols() {
    const RdsGroup &g = groups_[nextGroup_];
    nextGroup_ = (nextGroup_ + 1) % groups_.size();
    const bool versionB = (g[1] >> 11) & 1u;
    const Offset offsets[4] = {Offset::A, Offset::B, versionB ? Offset::CPrime : Offset::C,
                               Offset::D};
    for (int b = 0; b < 4; ++b) {
        const uint32_t block = BlockCodec::encode(g[b], offsets[b]);
        for (int bit = 25; bit >= 0; --bit) {
            // A 1 bit toggles the symbol and a 0 repeats it: from 0, the bits 1, 0, 1, 1 give +1,
            // +1, -1, +1. The state carries over between blocks and groups, as the receiver
            // compares neighbours across those borders.
            lastSymbol_ ^= static_cast<uint8_t>((block >> bit) & 1u);
            symbols_.push_back(lastSymbol_ ? 1 : -1);
        }
    }
}

void RdsModulator::generate(std::span<float> out) {
    const double carrierHz = kRdsCarrierHz + settings_.carrierOffsetHz;
    for (float &sample : out) {
        const double n = static_cast<double>(n_++);
        const double u = n * symbolRate_ / rate_;  // time in symbol periods
        // Symbol k's pulse is centred a quarter period after its start.
        const int64_t first = static_cast<int64_t>(std::ceil(u - 0.25 - kRdsPulseHalfSpan));
        const int64_t last = static_cast<int64_t>(std::floor(u - 0.25 + kRdsPulseHalfSpan));
        while (symbolBase_ + static_cast<int64_t>(symbols_.size()) <= last) appendGroupSymbols();
        if (first - symbolBase_ > 4096) {
            // Trimming in large steps keeps the erase rare. With base 0 and first 4097, 4089
            // symbols go and 8 remain before first.
            const int64_t drop = first - symbolBase_ - 8;
            symbols_.erase(symbols_.begin(), symbols_.begin() + drop);
            symbolBase_ += drop;
        }
        double base = 0.0;
        for (int64_t k = std::max<int64_t>(first, 0); k <= last; ++k) {
            const double pos = (u - 0.25 - static_cast<double>(k)) * kTableSteps + kHalfSpanSteps;
            const int i = static_cast<int>(pos);
            if (i < 0 || i >= 2 * kHalfSpanSteps) continue;
            const double f = pos - i;
            // Linear interpolation: pos 1000.25 takes three quarters of point 1000 and one quarter
            // of point 1001.
            const double p = pulse_[i] + f * (pulse_[i + 1] - pulse_[i]);
            base += p * symbols_[k - symbolBase_];
        }
        const double cycles = n * carrierHz / rate_;
        const double phase = 2.0 * M_PI * (cycles - std::floor(cycles));
        sample = static_cast<float>(scale_ * base * std::sin(phase));
    }
}

}  // namespace sdr
