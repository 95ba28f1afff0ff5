// The sound as a WAV file (16-bit PCM, stereo, 48 kHz) through libsndfile: complete and
// readable once the sink is destroyed.
#pragma once

#include <sndfile.h>

#include <memory>
#include <string>

#include "audio_sink.hpp"

namespace fmsdr {

class WavSink final : public AudioSink {
  public:
    // Creates or replaces path; nullptr with libsndfile's reason in *error.
    static std::unique_ptr<WavSink> create(const std::string &path, std::string *error);
    ~WavSink() override;
    void write(std::span<const float> interleaved) override;

  private:
    explicit WavSink(SNDFILE *file) : file_(file) {}
    SNDFILE *const file_;
};

}  // namespace fmsdr
