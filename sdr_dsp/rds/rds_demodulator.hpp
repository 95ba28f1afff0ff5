// The RDS receiver of the software radio: FM multiplex samples in, RDS groups out. The 57 kHz
// carrier comes from the 19 kHz pilot (three times its phase) when there is one, and from the
// signal itself when there is none; then baseband, matched filter, symbol timing, differential
// decoding, block synchronisation by syndromes and the block correction.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "block_codec.hpp"

namespace sdr {

struct RdsBlock {
    uint16_t data = 0;
    uint8_t status = 0;  // FMS_RDS_BLOCK_A..D, | FMS_RDS_BLOCK_ERROR when not corrected
};

struct RdsDemodulatorSettings {
    // Hard-decision burst correction, 0 to kMaxCorrectableBurst bits.
    int maxBurst = 0;
    // Soft-decision correction over the least reliable channel symbols of a block. Up to 3
    // flips among the 8 least reliable symbols, measured at 171 kHz (bench/README.md, "RDS
    // sensitivity"): 10 % block errors at 2.2 dB Eb/N0 against 3.5 dB when every burst of up
    // to 5 bits is corrected, and at 3 dB 51 miscorrected blocks of 10400 against 704; fewer
    // symbols or flips (6, 2) miscorrect a little less but lose 0.7 dB.
    SoftCorrection soft = {8, 3};
};

struct RdsDemodulatorCounters {
    uint64_t blocks = 0;         // blocks decoded while synchronised
    uint64_t corrected = 0;      // of which corrected
    uint64_t uncorrectable = 0;  // of which handed on with FMS_RDS_BLOCK_ERROR
    uint64_t syncLosses = 0;
};

class RdsDemodulator {
  public:
    // mpxRateHz: 128 kHz to 1 MHz, the multiplex scaled so that 75 kHz deviation is 1.0.
    // Throws std::invalid_argument outside that range or for invalid settings.
    explicit RdsDemodulator(double mpxRateHz, RdsDemodulatorSettings settings = {});
    ~RdsDemodulator();
    RdsDemodulator(const RdsDemodulator &) = delete;
    RdsDemodulator &operator=(const RdsDemodulator &) = delete;

    // Demodulates the next samples and appends to groups every group completed in them, blocks
    // A, B, C (C' reported as C), D in order. Groups come only while block-synchronised; the
    // group in which synchronisation was found is included from its block A when its symbols
    // are still at hand. A block that could not be corrected carries the data as received and
    // FMS_RDS_BLOCK_ERROR. One caller at a time (no internal locking).
    void process(std::span<const float> mpx, std::vector<std::array<RdsBlock, 4>> &groups);

    bool synchronised() const;
    // Whether the carrier is currently taken from a pilot.
    bool pilotLocked() const;
    RdsDemodulatorCounters counters() const;
    // Back to the state after construction (counters too), as for a new station.
    void reset();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace sdr
