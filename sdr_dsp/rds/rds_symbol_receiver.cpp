#include "rds_symbol_receiver.hpp"

// clang-format off
#include <complex>
#include <liquid/liquid.h>
// clang-format on

#include <cmath>
#include <stdexcept>

#include "rds_pulse.hpp"

namespace sdr {
namespace {

using cf = std::complex<float>;

constexpr unsigned kSamplesPerSymbol = 8;  // after resampling: 9500 Hz
constexpr unsigned kFilterSymbols = 3;     // matched filter half length, symbols
constexpr unsigned kFilterBank = 32;       // symsync's polyphase filters
constexpr double kPilotLoopRateHz = 8000;  // pilot phase detector updates a second
constexpr double kPilotLoopHz = 20;        // pilot loop natural frequency
constexpr float kPilotOn = 0.02f;          // pilot amplitude (full deviation 1.0) to lock
constexpr float kPilotOff = 0.01f;         // and to let go
constexpr double kPilotPullHz = 50;        // farthest the pilot loop may wander
// Symbol timing and carrier phase loops: wide while they settle after a start, so that the
// first groups already decode, then narrow.
constexpr int kSettleSymbols = 150;
constexpr float kTimingBwStart = 0.05f;
constexpr float kTimingBw = 0.01f;
constexpr float kGainBwStart = 0.01f;  // per sample at 9500 Hz
constexpr float kGainBw = 0.001f;

struct PhaseLoop {
    float phase = 0, freq = 0;
    void step(float err, float alpha, float beta) {
        freq += beta * err;
        phase += freq + alpha * err;
        phase = std::remainder(phase, 2.0f * static_cast<float>(M_PI));
    }
};

}  // namespace

struct RdsSymbolReceiver::Impl {
    double rate;
    unsigned pilotBlock;  // samples per pilot phase-detector update
    float pilotNominal;   // rad/sample
    float pilotAlpha, pilotBeta;
    nco_crcf pilot = nullptr;
    nco_crcf carrier = nullptr;  // free-running 57 kHz when there is no pilot
    msresamp_crcf resampler = nullptr;
    agc_crcf gain = nullptr;  // the timing loop's gain depends on the signal's level
    symsync_crcf timing = nullptr;

    cf pilotAcc = 0;
    unsigned pilotCount = 0;
    cf pilotAverage = 0;
    bool pilotLocked = false;
    bool wasLocked = false;

    int half = 0;  // which of the two outputs a symbol comes next
    float halfEnergy[2] = {0, 0};
    cf pair[2];
    int onSymbol = 0;
    PhaseLoop carrierLoop;
    float amplitude = 0;  // running mean of |symbol|
    int symbolCount = 0;

    std::vector<cf> baseband, resampled, synced;

    explicit Impl(double r) : rate(r) {
        pilotBlock = static_cast<unsigned>(std::max(1.0, std::round(rate / kPilotLoopRateHz)));
        pilotNominal = static_cast<float>(2 * M_PI * kPilotHz / rate);
        const double wn = 2 * M_PI * kPilotLoopHz * pilotBlock / rate;
        pilotAlpha = static_cast<float>(2 * 0.707 * wn);
        pilotBeta = static_cast<float>(wn * wn / pilotBlock);

        // The matched filter at the filter bank's resolution (symsync interpolates with it).
        const unsigned perSymbol = kSamplesPerSymbol * kFilterBank;
        std::vector<float> h(2 * perSymbol * kFilterSymbols + 1);
        double energy = 0;
        for (size_t i = 0; i < h.size(); ++i) {
            const double tau = (static_cast<double>(i) - perSymbol * kFilterSymbols) / perSymbol;
            h[i] = static_cast<float>(rdsPulse(-tau));
            energy += h[i] * h[i];
        }
        for (float &v : h) v = static_cast<float>(v * std::sqrt(kFilterBank / energy));
        create(h);
    }

    void create(std::vector<float> &h) {
        pilot = nco_crcf_create(LIQUID_VCO);
        nco_crcf_set_frequency(pilot, pilotNominal);
        nco_crcf_set_phase(pilot, 0);
        carrier = nco_crcf_create(LIQUID_VCO);
        nco_crcf_set_frequency(carrier, static_cast<float>(2 * M_PI * kRdsCarrierHz / rate));
        resampler = msresamp_crcf_create(
            static_cast<float>(kSamplesPerSymbol * kRdsSymbolRateHz / rate), 60.0f);
        gain = agc_crcf_create();
        agc_crcf_set_bandwidth(gain, kGainBwStart);
        timing = symsync_crcf_create(kSamplesPerSymbol, kFilterBank, h.data(),
                                     static_cast<unsigned>(h.size()));
        symsync_crcf_set_lf_bw(timing, kTimingBwStart);
        symsync_crcf_set_output_rate(timing, 2);
    }

    ~Impl() {
        symsync_crcf_destroy(timing);
        agc_crcf_destroy(gain);
        msresamp_crcf_destroy(resampler);
        nco_crcf_destroy(carrier);
        nco_crcf_destroy(pilot);
    }

    void pilotUpdate() {
        const cf z = pilotAcc / static_cast<float>(pilotBlock);
        pilotAcc = 0;
        pilotCount = 0;
        pilotAverage += 0.02f * (z - pilotAverage);
        const float level = 2.0f * std::abs(pilotAverage);
        const float err = std::arg(z);
        nco_crcf_adjust_frequency(pilot, pilotBeta * err);
        nco_crcf_adjust_phase(pilot, pilotAlpha * err);
        const float offset = nco_crcf_get_frequency(pilot) - pilotNominal;
        const float pull = static_cast<float>(2 * M_PI * kPilotPullHz / rate);
        if (std::fabs(offset) > pull) nco_crcf_set_frequency(pilot, pilotNominal);
        if (level > kPilotOn) pilotLocked = true;
        if (level < kPilotOff) pilotLocked = false;
    }

    void process(std::span<const float> mpx, std::vector<float> &symbols) {
        baseband.resize(mpx.size());
        for (size_t n = 0; n < mpx.size(); ++n) {
            const float x = mpx[n];
            cf p;
            nco_crcf_cexpf(pilot, &p);
            nco_crcf_step(pilot);
            pilotAcc += x * std::conj(p);
            if (++pilotCount == pilotBlock) pilotUpdate();
            cf c;
            if (pilotLocked) {
                c = p * p * p;
                nco_crcf_step(carrier);
            } else {
                nco_crcf_cexpf(carrier, &c);
                nco_crcf_step(carrier);
            }
            baseband[n] = x * std::conj(c);
        }
        if (pilotLocked != wasLocked) {
            // The reference changed phase: let the carrier loop settle anew.
            wasLocked = pilotLocked;
            symbolCount = std::min(symbolCount, kSettleSymbols / 2);
        }
        resampled.resize(static_cast<size_t>(
            std::ceil(mpx.size() * kSamplesPerSymbol * kRdsSymbolRateHz / rate) + 16));
        unsigned produced = 0;
        msresamp_crcf_execute(resampler, baseband.data(), static_cast<unsigned>(baseband.size()),
                              resampled.data(), &produced);
        agc_crcf_execute_block(gain, resampled.data(), produced, resampled.data());
        synced.resize(produced / 2 + 32);
        unsigned count = 0;
        symsync_crcf_execute(timing, resampled.data(), produced, synced.data(), &count);
        for (unsigned i = 0; i < count; ++i) {
            // Two outputs a symbol: the timing loop can also settle half a symbol off, where
            // the biphase pulse's matched output has a second, weaker maximum of energy; the
            // stronger of the two phases is the symbol.
            const int phase = half;
            half ^= 1;
            halfEnergy[phase] += 0.05f * (std::norm(synced[i]) - halfEnergy[phase]);
            pair[phase] = synced[i];
            if (phase == 0) continue;
            if (halfEnergy[1 - onSymbol] > 1.3f * halfEnergy[onSymbol]) onSymbol = 1 - onSymbol;
            symbols.push_back(carrierStep(pair[onSymbol]));
        }
    }

    float carrierStep(cf y) {
        const cf r = y * std::polar(1.0f, -carrierLoop.phase);
        // BPSK phase error, free of the sign of the symbol.
        const float err =
            std::atan(r.imag() / (std::fabs(r.real()) + 1e-12f)) * (r.real() < 0 ? -1.0f : 1.0f);
        const bool settling = symbolCount < kSettleSymbols;
        carrierLoop.step(err, settling ? 0.15f : 0.04f, settling ? 0.006f : 0.0005f);
        const float magnitude = std::fabs(r.real());
        amplitude = symbolCount == 0
                        ? magnitude
                        : amplitude + (settling ? 0.05f : 0.01f) * (magnitude - amplitude);
        if (++symbolCount == kSettleSymbols) {
            symsync_crcf_set_lf_bw(timing, kTimingBw);
            agc_crcf_set_bandwidth(gain, kGainBw);
        }
        return r.real() / (amplitude + 1e-12f);
    }

    void resetState() {
        nco_crcf_reset(pilot);
        nco_crcf_set_frequency(pilot, pilotNominal);
        nco_crcf_set_phase(pilot, 0);
        nco_crcf_reset(carrier);
        nco_crcf_set_frequency(carrier, static_cast<float>(2 * M_PI * kRdsCarrierHz / rate));
        msresamp_crcf_reset(resampler);
        agc_crcf_reset(gain);
        agc_crcf_set_bandwidth(gain, kGainBwStart);
        symsync_crcf_reset(timing);
        symsync_crcf_set_lf_bw(timing, kTimingBwStart);
        symsync_crcf_set_output_rate(timing, 2);
        half = 0;
        halfEnergy[0] = halfEnergy[1] = 0;
        onSymbol = 0;
        pilotAcc = 0;
        pilotCount = 0;
        pilotAverage = 0;
        pilotLocked = wasLocked = false;
        carrierLoop = {};
        amplitude = 0;
        symbolCount = 0;
    }
};

RdsSymbolReceiver::RdsSymbolReceiver(double mpxRateHz) {
    if (!(mpxRateHz >= 128000.0 && mpxRateHz <= 1000000.0)) {
        throw std::invalid_argument("the multiplex rate is 128 kHz to 1 MHz");
    }
    impl_ = std::make_unique<Impl>(mpxRateHz);
}

RdsSymbolReceiver::~RdsSymbolReceiver() = default;

void RdsSymbolReceiver::process(std::span<const float> mpx, std::vector<float> &symbols) {
    impl_->process(mpx, symbols);
}

bool RdsSymbolReceiver::pilotLocked() const {
    return impl_->pilotLocked;
}

void RdsSymbolReceiver::reset() {
    impl_->resetState();
}

}  // namespace sdr
