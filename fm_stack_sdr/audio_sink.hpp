// Where the software radio's sound goes: interleaved stereo floats (left, right) at the
// signal chain's 48 kHz, full scale 1. The stack writes from its radio thread only.
#pragma once

#include <span>

namespace fmsdr {

class AudioSink {
  public:
    virtual ~AudioSink() = default;
    // Plays or stores the frames; may block for about the time they last (a sound device's
    // own pace). Failures are the sink's to report; the radio goes on without sound.
    virtual void write(std::span<const float> interleaved) = 0;
};

}  // namespace fmsdr
