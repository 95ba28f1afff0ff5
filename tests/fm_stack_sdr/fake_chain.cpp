/*
 * Stands in for the real signal chain without processing any signal: of the samples it uses only
 * their number, and the tuned offset decides which carrier is heard. setAir() stores an air and
 * clears the log, and makeSignalChain() copies that air into a new chain, so setAir() has to come
 * first. The chains write what they are told into one log under gMutex, and chainLog() hands out a
 * copy of it.
 */
#include "fake_chain.hpp"

#include <cstdlib>

namespace fmsdr_test {
namespace {

// A carrier is heard within this distance of the chain's offset: a channel's half-width.
constexpr int32_t kCarrierReachHz = 50000;
// RDS groups on air: 1187.5 bit/s, 104 bits to a group.
constexpr double kGroupsPerSecond = 1187.5 / 104.0;

std::mutex gMutex;
FakeAir gAir;   // guarded by gMutex
ChainLog gLog;  // guarded by gMutex

class FakeChain final : public fmsdr::SignalChain {
  public:
    explicit FakeChain(FakeAir air) : air_(std::move(air)) {}

    void configure(uint32_t iqRateHz) override {
        rate_ = iqRateHz;
        log([&](ChainLog &l) { l.rateHz = iqRateHz; });
        reset();
    }
    // The carrier is looked up again only in process(), so strength and pilot go on describing the
    // old one until the next block of samples.
    void setOffset(int32_t hz) override {
        offset_ = hz;
        log([&](ChainLog &l) { l.offsetHz = hz; });
    }
    void setDeemphasis(uint32_t us) override {
        log([&](ChainLog &l) { l.deemphasisUs = us; });
    }
    void setForceMono(bool mono) override {
        log([&](ChainLog &l) { l.forceMono = mono; });
    }
    void reset() override {
        heard_ = nullptr;
        samples_ = 0;
        nextGroup_ = 0;
    }
    void process(std::span<const std::complex<float>> iq, fmsdr::ChainOutput &out) override {
        heard_ = nullptr;
        // If two carriers are in reach, the later in the list wins. The limit itself is out: 50000
        // Hz away is not heard.
        for (const FakeCarrier &c : air_.carriers)
            if (std::abs(c.offsetHz - offset_) < kCarrierReachHz) heard_ = &c;
        const uint64_t before = samples_;
        samples_ += iq.size();
        log([&](ChainLog &l) { l.samples += iq.size(); });
        if (heard_ == nullptr || rate_ == 0) return;
        // Taking the difference of two running totals carries the fraction of a frame over to the
        // next block; rounding each block alone would lose sound.
        const uint64_t frames = samples_ * kSoundRateHz / rate_ - before * kSoundRateHz / rate_;
        for (uint64_t i = 0; i < frames; ++i) {
            out.sound.push_back(air_.left);
            out.sound.push_back(air_.right);
        }
        if (heard_->groups.empty()) return;
        const auto groupsBy = [&](uint64_t s) {
            return static_cast<uint64_t>(static_cast<double>(s) / rate_ * kGroupsPerSecond);
        };
        // At 2400000 Hz a block of 240000 samples lasts 1.14 groups: the first sends one, while
        // the eighth takes the total from 7 to 9 and sends two.
        for (uint64_t g = groupsBy(before); g < groupsBy(samples_); ++g)
            out.groups.push_back(heard_->groups[nextGroup_++ % heard_->groups.size()]);
    }
    uint32_t signalStrength() const override { return heard_ ? heard_->strength : 3; }
    bool pilotLocked() const override { return heard_ && heard_->pilot; }
    bool rdsSynchronised() const override { return heard_ && !heard_->groups.empty(); }
    bool stereo() const override { return heard_ && heard_->pilot; }
    int32_t carrierOffsetHz() const override { return heard_ ? heard_->offsetHz - offset_ : 0; }

  private:
    template <class F>
    static void log(F f) {
        std::lock_guard<std::mutex> lock(gMutex);
        f(gLog);
    }
    const FakeAir air_;
    uint32_t rate_ = 0;
    int32_t offset_ = 0;
    // Points into air_, which is const, so it stays valid as long as the chain.
    const FakeCarrier *heard_ = nullptr;
    uint64_t samples_ = 0;
    size_t nextGroup_ = 0;
};

}  // namespace

void setAir(const FakeAir &air) {
    std::lock_guard<std::mutex> lock(gMutex);
    gAir = air;
    gLog = {};
}

ChainLog chainLog() {
    std::lock_guard<std::mutex> lock(gMutex);
    return gLog;
}

}  // namespace fmsdr_test

// The chain the stack makes in these tests.
std::unique_ptr<fmsdr::SignalChain> fmsdr::makeSignalChain() {
    std::lock_guard<std::mutex> lock(fmsdr_test::gMutex);
    return std::make_unique<fmsdr_test::FakeChain>(fmsdr_test::gAir);
}
