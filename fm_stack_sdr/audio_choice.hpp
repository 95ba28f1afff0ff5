// Which sink the sound goes to, from FM_SDR_AUDIO: unset the default sound device, "off"
// none, anything else a WAV file of that path.
#pragma once

#include <memory>
#include <string>

#include "audio_sink.hpp"

namespace fmsdr {

inline constexpr const char *kAudioOff = "off";

struct AudioChoice {
    std::unique_ptr<AudioSink> sink;  // null: no sound
    std::string error;                // a WAV file that cannot be made: the stack refuses to start
    std::string warning;              // no sound device: the radio plays on without sound
};

AudioChoice openAudio(const std::string &setting);

}  // namespace fmsdr
