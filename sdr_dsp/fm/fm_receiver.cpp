#include "fm_receiver.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "filter_design.hpp"

namespace sdr {
namespace {

constexpr double kMinMpxRate = 228000;
constexpr float kChannelStopDb = 70;
constexpr double kPowerSeconds = 0.1;
constexpr double kCarrierToNoiseBandwidthHz = 200000;
// The carrier offset's average: short, so that a seek step of 20 ms reads its own channel.
constexpr double kCarrierOffsetSeconds = 0.01;
constexpr double kFullDeviationHz = 75000;
constexpr double kSubcarrierHz = 38000;

double checkedIqRate(double rate) {
    if (!(rate >= 250000) || rate != std::floor(rate) || rate > 1e8)
        throw std::invalid_argument("I/Q rate must be a whole number of Hz, at least 250 kHz");
    return rate;
}

unsigned decimationFor(double iqRate) {
    return std::max(1u, unsigned(std::floor(iqRate / kMinMpxRate)));
}

MpxDecoderSettings decoderSettings(const FmReceiverSettings &s) {
    MpxDecoderSettings d;
    d.mpxRateHz = checkedIqRate(s.iqRateHz) / decimationFor(s.iqRateHz);
    d.deemphasisUs = s.deemphasisUs;
    d.forceMono = s.forceMono;
    return d;
}

}  // namespace

FmReceiver::FmReceiver(const FmReceiverSettings &settings)
    : iqRate_(checkedIqRate(settings.iqRateHz)),
      mpxRate_(iqRate_ / decimationFor(iqRate_)),
      followCarrier_(settings.followCarrier),
      decoder_(decoderSettings(settings)),
      noise_(iqRate_) {
    const unsigned total = decimationFor(iqRate_);
    // Two stages where the factor allows: a short filter first, whose aliases land outside
    // the channel, then the sharp one at a fraction of the rate.
    std::vector<unsigned> factors;
    if (total >= 4 && total % 2 == 0)
        factors = {total / 2, 2};
    else
        factors = {total};
    const double pass = std::min(kChannelHalfWidthHz, 0.42 * mpxRate_);
    // The last stage's transition band is 40 kHz wide on each side: half of it counts.
    noiseBandwidthHz_ = 2 * (pass + 20000);
    double rate = iqRate_;
    for (std::size_t i = 0; i < factors.size(); ++i) {
        const double outRate = rate / factors[i];
        const bool last = i + 1 == factors.size();
        // The last stage keeps the adjacent channel out; an earlier one only has to keep
        // its aliases off the channel.
        const double stop = last ? std::min(outRate - pass, pass + 40000) : outRate - pass;
        stages_.push_back(std::make_unique<detail::BlockDecimator>(
            factors[i], detail::kaiserLowpass(rate, pass, stop, kChannelStopDb)));
        rate = outRate;
    }
    mixer_ = detail::checked(detail::NcoPtr(nco_crcf_create(LIQUID_NCO)), "channel mixer");
    discriminator_ = detail::checked(detail::FreqDemPtr(freqdem_create(float(75000 / mpxRate_))),
                                     "discriminator");
    // A phase difference over one sample averages the frequency over that sample: the
    // multiplex comes out shaped by sinc(f/rate), 4 % low at 38 kHz from 240 kHz, enough to
    // leave 34 dB of stereo separation. Three taps [-a, 1+2a, -a] lift it back, exactly at
    // the subcarrier and within 1 % up to the RDS band.
    const double w = 2 * std::numbers::pi * kSubcarrierHz / mpxRate_;
    const double x = std::numbers::pi * kSubcarrierHz / mpxRate_;
    const double a = (x / std::sin(x) - 1) / (2 * (1 - std::cos(w)));
    float taps[3] = {float(-a), float(1 + 2 * a), float(-a)};
    equalizer_ = detail::checked(detail::RealFirFiltPtr(firfilt_rrrf_create(taps, 3)),
                                 "discriminator equalizer");
}

FmReceiver::~FmReceiver() = default;

bool FmReceiver::setOffset(double offsetHz) {
    if (!(std::fabs(offsetHz) <= iqRate_ / 2 - kChannelHalfWidthHz)) return false;
    requestedOffset_.store(offsetHz);
    return true;
}

void FmReceiver::applyOffset() {
    const double nominal = requestedOffset_.load();
    if (nominal != nominalNow_) {
        nominalNow_ = nominal;
        follower_.restart();
    }
    const double want = nominalNow_ + follower_.correctionHz();
    correctionHz_.store(follower_.correctionHz(), std::memory_order_relaxed);
    if (want == offsetNow_) return;
    offsetNow_ = want;
    nco_crcf_set_frequency(mixer_.get(), float(2 * std::numbers::pi * want / iqRate_));
}

int FmReceiver::signalStrength() const {
    const double share = carrierToNoiseDb() / kStrengthFullCnDb;
    return int(std::lround(std::clamp(share, 0.0, 1.0) * 100));
}

void FmReceiver::process(std::span<const std::complex<float>> iq, std::vector<float> &mpx,
                         std::vector<float> &audio) {
    applyOffset();
    noise_.observe(iq);
    std::span<const std::complex<float>> input = iq;
    if (offsetNow_ != 0) {
        mixed_.resize(iq.size());
        if (!iq.empty())
            nco_crcf_mix_block_down(mixer_.get(), const_cast<std::complex<float> *>(iq.data()),
                                    mixed_.data(), unsigned(iq.size()));
        input = mixed_;
    }
    for (auto &stage : stages_) {
        stageOut_.clear();
        stage->process(input, stageOut_);
        std::swap(stageIn_, stageOut_);
        input = stageIn_;
    }
    if (!input.empty()) {
        double power = 0;
        for (const auto &x : input) power += std::norm(x);
        power /= double(input.size());
        const double alpha = 1 - std::exp(-double(input.size()) / (kPowerSeconds * mpxRate_));
        powerAverage_ = havePower_ ? powerAverage_ + alpha * (power - powerAverage_) : power;
        havePower_ = true;
        powerDb_.store(10 * std::log10(std::max(powerAverage_, 1e-20)), std::memory_order_relaxed);
        if (noise_.known()) {
            // The channel holds the carrier and the noise of its noise bandwidth; C/N is told
            // in 200 kHz, as it is usually given.
            const double carrier = powerAverage_ - noise_.powerIn(noiseBandwidthHz_);
            const double noise = noise_.powerIn(kCarrierToNoiseBandwidthHz);
            carrierToNoiseDb_.store(carrier > 0 ? 10 * std::log10(carrier / noise) : -200,
                                    std::memory_order_relaxed);
        }
    }
    mpxBlock_.resize(input.size());
    if (!input.empty())
        freqdem_demodulate_block(discriminator_.get(),
                                 const_cast<std::complex<float> *>(input.data()),
                                 unsigned(input.size()), mpxBlock_.data());
    if (!mpxBlock_.empty())
        firfilt_rrrf_execute_block(equalizer_.get(), mpxBlock_.data(), unsigned(mpxBlock_.size()),
                                   mpxBlock_.data());
    if (!mpxBlock_.empty()) {
        double sum = 0;
        for (const float x : mpxBlock_) sum += x;
        // Against the nominal channel: the block was heard through the correction then in
        // force.
        const double mean =
            sum / double(mpxBlock_.size()) * kFullDeviationHz + (offsetNow_ - nominalNow_);
        const double alpha =
            1 - std::exp(-double(mpxBlock_.size()) / (kCarrierOffsetSeconds * mpxRate_));
        offsetAverage_ = haveOffset_ ? offsetAverage_ + alpha * (mean - offsetAverage_) : mean;
        haveOffset_ = true;
        carrierOffsetHz_.store(offsetAverage_, std::memory_order_relaxed);
        if (followCarrier_) {
            // The channel must still fit in the I/Q band once moved.
            const double room = iqRate_ / 2 - kChannelHalfWidthHz - std::fabs(nominalNow_);
            follower_.follow(offsetAverage_, double(mpxBlock_.size()) / mpxRate_, room);
        }
    }
    mpx.insert(mpx.end(), mpxBlock_.begin(), mpxBlock_.end());
    decoder_.process(mpxBlock_, audio);
}

}  // namespace sdr
