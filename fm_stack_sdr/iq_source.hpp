// Where the software radio's I/Q samples come from: a tuner that retunes (an RTL-SDR dongle,
// locally or through rtl_tcp) or a recording of a band, which loops. The stack reads a source
// on its radio thread; interrupt() and retune() may come from any other thread meanwhile.
#pragma once

#include <chrono>
#include <complex>
#include <cstdint>
#include <span>
#include <string>

namespace fmsdr {

// A stretch of the FM broadcast band, in kHz.
struct Coverage {
    uint32_t lowKHz = 0;
    uint32_t highKHz = 0;
};

class IqSource {
  public:
    virtual ~IqSource() = default;

    // The samples' rate in Hz, fixed for the source's life.
    virtual uint32_t sampleRate() const = 0;
    // What the source can receive: a tuner by retuning, a recording around its centre.
    virtual Coverage coverage() const = 0;
    // Whether a station is reached by moving the centre (retune()) rather than by an offset
    // within the fixed band of a recording.
    virtual bool retunable() const = 0;
    // The frequency at the middle of the samples, in Hz.
    virtual uint32_t centreHz() const = 0;
    // Moves the centre (a tuner only). Any thread, also while read() waits. False with a
    // reason in *error when the tuner refuses.
    virtual bool retune(uint32_t hz, std::string *error) = 0;

    // Fills the front of out with the next samples, waiting at most `wait` for them. Returns
    // how many came: 0 when none came in time or the source is interrupted. A failure that
    // ends the source (a connection lost, a dongle unplugged) sets *error; every later read
    // then returns 0 at once.
    virtual size_t read(std::span<std::complex<float>> out, std::chrono::milliseconds wait,
                        std::string *error) = 0;
    // Makes a read in progress, and every read after it, return 0 at once until resume().
    // Any thread.
    virtual void interrupt() = 0;
    virtual void resume() = 0;
};

}  // namespace fmsdr
