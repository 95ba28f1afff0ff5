/*
 * Writes interleaved stereo floats to a 16-bit WAV through libsndfile, one open handle from create
 * to the destructor.
 */
#include "wav_sink.hpp"

#include "signal_chain.hpp"

namespace fmsdr {

std::unique_ptr<WavSink> WavSink::create(const std::string &path, std::string *error) {
    SF_INFO info{};
    info.samplerate = static_cast<int>(SignalChain::kSoundRateHz);
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE *file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        *error = path + ": " + sf_strerror(nullptr);
        return nullptr;
    }
    // Floats beyond full scale are clipped rather than wrapped.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    // The constructor is private, which std::make_unique could not reach.
    return std::unique_ptr<WavSink>(new WavSink(file));
}

WavSink::~WavSink() {
    sf_close(file_);
}

void WavSink::write(std::span<const float> interleaved) {
    // libsndfile counts frames here, one per left and right pair: 960 floats make 480 frames.
    sf_writef_float(file_, interleaved.data(), static_cast<sf_count_t>(interleaved.size() / 2));
}

}  // namespace fmsdr
