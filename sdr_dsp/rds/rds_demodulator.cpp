/*
 * Chains the symbol receiver to the block synchroniser: each call turns multiplex samples into
 * soft symbols, then pushes them one by one, in order, to collect groups. Both stages keep their
 * state between calls, so a block may span several.
 */
#include "rds_demodulator.hpp"

#include "rds_block_sync.hpp"
#include "rds_symbol_receiver.hpp"

namespace sdr {

struct RdsDemodulator::Impl {
    Impl(double rate, const RdsDemodulatorSettings &s)
        : receiver(rate), sync(BlockCodec(s.maxBurst, s.soft)) {}
    RdsSymbolReceiver receiver;
    RdsBlockSync sync;
    std::vector<float> symbols;
};

RdsDemodulator::RdsDemodulator(double mpxRateHz, RdsDemodulatorSettings settings)
    : impl_(std::make_unique<Impl>(mpxRateHz, settings)) {}

// Defined here because unique_ptr needs the complete Impl to delete it, and the header only
// declares it.
RdsDemodulator::~RdsDemodulator() = default;

void RdsDemodulator::process(std::span<const float> mpx,
                             std::vector<std::array<RdsBlock, 4>> &groups) {
    impl_->symbols.clear();
    impl_->receiver.process(mpx, impl_->symbols);
    for (float s : impl_->symbols) impl_->sync.push(s, groups);
}

bool RdsDemodulator::synchronised() const {
    return impl_->sync.synchronised();
}

bool RdsDemodulator::pilotLocked() const {
    return impl_->receiver.pilotLocked();
}

RdsDemodulatorCounters RdsDemodulator::counters() const {
    return impl_->sync.counters();
}

void RdsDemodulator::reset() {
    impl_->receiver.reset();
    impl_->sync.reset();
}

}  // namespace sdr
