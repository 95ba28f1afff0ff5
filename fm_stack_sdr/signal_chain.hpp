// The signal path the software-radio stack drives: I/Q samples in, RDS groups, sound and the
// receiver's readings out. The stack owns one chain per session and calls it from its radio
// thread only; nothing in it needs to be thread-safe.
#pragma once

#include <array>
#include <complex>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace fmsdr {

// One RDS block as the stack hands it over: its 16 data bits and its status byte as the
// stack's byte stream names it (include/fms_api.h: FMS_RDS_BLOCK_A to FMS_RDS_BLOCK_D, plus
// FMS_RDS_BLOCK_ERROR for a block with errors that were not corrected).
struct RdsBlock {
    uint16_t data = 0;
    uint8_t status = 0;
};
using RdsGroup = std::array<RdsBlock, 4>;

// What one process() call produced. The stack clears it before each call.
struct ChainOutput {
    std::vector<RdsGroup> groups;  // complete groups, blocks A, B, C, D in that order
    std::vector<float> sound;      // interleaved stereo (left, right) at kSoundRateHz
    void clear() {
        groups.clear();
        sound.clear();
    }
};

class SignalChain {
  public:
    static constexpr uint32_t kSoundRateHz = 48000;

    virtual ~SignalChain() = default;
    // The I/Q sample rate of everything process() will get; called before the first
    // process() and again whenever the source's rate changes. Resets the chain.
    virtual void configure(uint32_t iqRateHz) = 0;
    // The station's offset from the centre of the I/Q band, in Hz (negative below it): the
    // digital down-conversion's frequency.
    virtual void setOffset(int32_t hz) = 0;
    // The de-emphasis time constant in microseconds: 0 (none), 50 or 75.
    virtual void setDeemphasis(uint32_t us) = 0;
    virtual void setForceMono(bool mono) = 0;
    // Forgets the station: filters, pilot and RDS synchronisation start over (after a retune).
    virtual void reset() = 0;
    // Demodulates the next samples and appends what they completed to out.
    virtual void process(std::span<const std::complex<float>> iq, ChainOutput &out) = 0;

    // The readings after the last process(): signal strength 0 (nothing) to 100, whether the
    // 19 kHz pilot is locked, whether the RDS demodulator is in block synchronisation, and
    // whether the sound is stereo.
    virtual uint32_t signalStrength() const = 0;
    virtual bool pilotLocked() const = 0;
    virtual bool rdsSynchronised() const = 0;
    virtual bool stereo() const = 0;
    // How far the carrier heard sits from the tuned channel's centre, in Hz: near 0 on a
    // station's own channel, tens of kHz on the edge of a neighbour's.
    virtual int32_t carrierOffsetHz() const = 0;
};

// The chain of this build; never null. Defined by the signal path's own source file.
std::unique_ptr<SignalChain> makeSignalChain();

}  // namespace fmsdr
