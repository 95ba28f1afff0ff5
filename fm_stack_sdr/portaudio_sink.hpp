// The sound on the default output device through PortAudio, written with its blocking
// interface.
#pragma once

#include <memory>
#include <string>

#include "audio_sink.hpp"

namespace fmsdr {

class PortAudioSink final : public AudioSink {
  public:
    // Opens the default output device for 48 kHz stereo floats; nullptr with a reason in
    // *error when there is none or it refuses the format.
    static std::unique_ptr<PortAudioSink> open(std::string *error);
    ~PortAudioSink() override;
    // An underflow or overflow loses frames and goes on.
    void write(std::span<const float> interleaved) override;

  private:
    explicit PortAudioSink(void *stream) : stream_(stream) {}
    void *const stream_;  // a PaStream
};

}  // namespace fmsdr
