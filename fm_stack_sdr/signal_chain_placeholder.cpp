// The chain until the signal path is built into the stack: it hears no carrier anywhere, so
// that the library loads and answers every request, finds no station and sends no RDS.
#include "signal_chain.hpp"

namespace fmsdr {
namespace {

class NoCarrierChain final : public SignalChain {
  public:
    void configure(uint32_t) override {}
    void setOffset(int32_t) override {}
    void setDeemphasis(uint32_t) override {}
    void setForceMono(bool) override {}
    void reset() override {}
    void process(std::span<const std::complex<float>>, ChainOutput &) override {}
    uint32_t signalStrength() const override { return 0; }
    bool pilotLocked() const override { return false; }
    bool rdsSynchronised() const override { return false; }
    bool stereo() const override { return false; }
};

}  // namespace

std::unique_ptr<SignalChain> makeSignalChain() {
    return std::make_unique<NoCarrierChain>();
}

}  // namespace fmsdr
