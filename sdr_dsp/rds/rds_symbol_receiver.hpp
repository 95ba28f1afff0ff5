// The RDS receiver's signal path up to the channel symbols: the 57 kHz carrier (from the
// pilot, or recovered from the RDS signal itself), baseband, resampling to 8 samples a symbol,
// the biphase matched filter with symbol timing recovery, and the carrier phase.
#pragma once

#include <memory>
#include <span>
#include <vector>

namespace sdr {

class RdsSymbolReceiver {
  public:
    // mpxRateHz: 128 kHz to 1 MHz; throws std::invalid_argument outside it.
    explicit RdsSymbolReceiver(double mpxRateHz);
    ~RdsSymbolReceiver();
    RdsSymbolReceiver(const RdsSymbolReceiver &) = delete;
    RdsSymbolReceiver &operator=(const RdsSymbolReceiver &) = delete;

    // Appends one soft channel symbol per RDS symbol period: its sign the symbol (up to a
    // common sign), its magnitude the reliability, about 1 on average.
    void process(std::span<const float> mpx, std::vector<float> &symbols);
    bool pilotLocked() const;
    void reset();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace sdr
