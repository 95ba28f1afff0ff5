/*
 * Turns the audio setting into an open sink or a message: a WAV file that cannot be made fills
 * error, which fails FM_Init, while a missing sound device fills only warning.
 */
#include "audio_choice.hpp"

#include "portaudio_sink.hpp"
#include "wav_sink.hpp"

namespace fmsdr {

AudioChoice openAudio(const std::string &setting) {
    AudioChoice c;
    if (setting == kAudioOff) return c;
    std::string reason;
    if (!setting.empty()) {
        c.sink = WavSink::create(setting, &reason);
        if (!c.sink) c.error = "cannot write the sound to " + reason;
        return c;
    }
    c.sink = PortAudioSink::open(&reason);
    if (!c.sink)
        c.warning = "no sound: " + reason + " (the radio runs on without it; FM_SDR_AUDIO=off " +
                    "or =FILE.wav chooses)";
    return c;
}

}  // namespace fmsdr
