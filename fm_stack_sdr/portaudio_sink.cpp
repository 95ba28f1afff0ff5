#include "portaudio_sink.hpp"

#include <dlfcn.h>
#include <fcntl.h>
#include <portaudio.h>
#include <unistd.h>

#include "signal_chain.hpp"

namespace fmsdr {
namespace {

// Frames per PortAudio buffer: 20 ms.
constexpr unsigned long kFramesPerBuffer = SignalChain::kSoundRateHz / 50;

// Stderr sent to /dev/null for the scope's life. PortAudio's host APIs (ALSA, JACK) write
// dozens of lines while they look for devices on a machine without sound; the stack reports
// the outcome in one line of its own. Other threads' stderr is lost meanwhile too: this lasts
// only while the device is opened, at FM_Init.
class QuietStderr {
  public:
    QuietStderr() : saved_(::dup(STDERR_FILENO)) {
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
        if (null >= 0) ::close(null);
    }
    ~QuietStderr() {
        if (saved_ < 0) return;
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    QuietStderr(const QuietStderr &) = delete;
    QuietStderr &operator=(const QuietStderr &) = delete;

  private:
    const int saved_;
};

// PortAudio and the sound servers' libraries it brings (JACK's allocates in its static
// initialisers) do not expect to be unloaded: the stack keeps PortAudio, and so them, loaded
// for the rest of the process once the stack has been loaded, whether or not it is unloaded.
[[maybe_unused]] const bool kPortAudioKept =
    ::dlopen("libportaudio.so.2", RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;

}  // namespace

std::unique_ptr<PortAudioSink> PortAudioSink::open(std::string *error) {
    const QuietStderr quiet;
    if (const PaError e = Pa_Initialize(); e != paNoError) {
        *error = std::string("PortAudio: ") + Pa_GetErrorText(e);
        return nullptr;
    }
    const PaDeviceIndex device = Pa_GetDefaultOutputDevice();
    if (device == paNoDevice) {
        Pa_Terminate();
        *error = "PortAudio finds no output device";
        return nullptr;
    }
    PaStreamParameters out{};
    out.device = device;
    out.channelCount = 2;
    out.sampleFormat = paFloat32;
    out.suggestedLatency = Pa_GetDeviceInfo(device)->defaultHighOutputLatency;
    PaStream *stream = nullptr;
    PaError e = Pa_OpenStream(&stream, nullptr, &out, SignalChain::kSoundRateHz, kFramesPerBuffer,
                              paClipOff, nullptr, nullptr);
    if (e == paNoError) e = Pa_StartStream(stream);
    if (e != paNoError) {
        if (stream != nullptr) Pa_CloseStream(stream);
        Pa_Terminate();
        *error = std::string("PortAudio: ") + Pa_GetErrorText(e);
        return nullptr;
    }
    return std::unique_ptr<PortAudioSink>(new PortAudioSink(stream));
}

PortAudioSink::~PortAudioSink() {
    Pa_StopStream(stream_);
    Pa_CloseStream(stream_);
    Pa_Terminate();
}

void PortAudioSink::write(std::span<const float> interleaved) {
    Pa_WriteStream(stream_, interleaved.data(), static_cast<unsigned long>(interleaved.size() / 2));
}

}  // namespace fmsdr
