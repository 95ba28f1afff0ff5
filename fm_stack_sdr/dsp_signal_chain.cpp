// The signal chain of the software radio: sdr::FmReceiver selects the channel and makes the
// multiplex and the sound, sdr::RdsDemodulator turns the multiplex into RDS groups.
#include <cmath>
#include <fm_receiver.hpp>
#include <rds_demodulator.hpp>

#include "signal_chain.hpp"

namespace fmsdr {
namespace {

class DspSignalChain final : public SignalChain {
  public:
    void configure(uint32_t iqRateHz) override {
        rateHz_ = iqRateHz;
        rebuild();
    }
    void setOffset(int32_t hz) override {
        offsetHz_ = hz;
        if (receiver_) receiver_->setOffset(hz);
    }
    void setDeemphasis(uint32_t us) override {
        deemphasisUs_ = us;
        if (receiver_) receiver_->setDeemphasis(us);
    }
    void setForceMono(bool mono) override {
        mono_ = mono;
        if (receiver_) receiver_->setForceMono(mono);
    }
    // The receiver's filters, pilot loop and power average belong to the old station: it is
    // made afresh (a few hundred microseconds, once per tune or seek step); the RDS
    // demodulator starts over in place.
    void reset() override {
        if (rateHz_ == 0) return;
        makeReceiver();
        rds_->reset();
    }
    void process(std::span<const std::complex<float>> iq, ChainOutput &out) override {
        if (!receiver_) return;
        mpx_.clear();
        receiver_->process(iq, mpx_, out.sound);
        groups_.clear();
        rds_->process(mpx_, groups_);
        for (const auto &group : groups_) {
            RdsGroup g;
            for (size_t i = 0; i < g.size(); ++i) g[i] = RdsBlock{group[i].data, group[i].status};
            out.groups.push_back(g);
        }
    }
    uint32_t signalStrength() const override {
        return receiver_ ? static_cast<uint32_t>(receiver_->signalStrength()) : 0;
    }
    bool pilotLocked() const override { return receiver_ && receiver_->pilotLocked(); }
    bool rdsSynchronised() const override { return rds_ && rds_->synchronised(); }
    bool stereo() const override { return receiver_ && receiver_->stereo(); }
    // Against the nominal channel, the receiver's carrier following included: the seek's
    // centred test tells a station's channel from its neighbours' however far the receiver
    // has moved. A station exactly 50 kHz off the 100 kHz raster is then centred on neither
    // of its two channels and a seek passes it; that is rare, and a tune to either still
    // follows it.
    int32_t carrierOffsetHz() const override {
        return receiver_ ? static_cast<int32_t>(std::lround(receiver_->carrierOffsetHz())) : 0;
    }

  private:
    void rebuild() {
        makeReceiver();
        rds_ = std::make_unique<sdr::RdsDemodulator>(receiver_->mpxRate());
    }
    void makeReceiver() {
        sdr::FmReceiverSettings settings;
        settings.iqRateHz = rateHz_;
        settings.deemphasisUs = deemphasisUs_;
        settings.forceMono = mono_;
        // A tuner's crystal or a station off its nominal frequency would otherwise cost the
        // sensitivity of the channel filter's cut side; reset with the receiver on each tune.
        settings.followCarrier = true;
        receiver_ = std::make_unique<sdr::FmReceiver>(settings);
        receiver_->setOffset(offsetHz_);
    }

    uint32_t rateHz_ = 0;
    int32_t offsetHz_ = 0;
    uint32_t deemphasisUs_ = 50;
    bool mono_ = false;
    std::unique_ptr<sdr::FmReceiver> receiver_;
    std::unique_ptr<sdr::RdsDemodulator> rds_;
    std::vector<float> mpx_;
    std::vector<std::array<sdr::RdsBlock, 4>> groups_;
};

}  // namespace

std::unique_ptr<SignalChain> makeSignalChain() {
    return std::make_unique<DspSignalChain>();
}

}  // namespace fmsdr
