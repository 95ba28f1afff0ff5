// The samples of an FM multiplex recording, read a chunk at a time: a WAV file through
// libsndfile, or raw signed 16-bit little-endian samples as rtl_fm -M fm writes them. Built
// only where MPX decoding is (FMRADIO_MPX).
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>

namespace fmradio {

class MpxRecording {
  public:
    // Opens file ("-": standard input, raw samples only). rawRateHz given: the file holds raw
    // samples at that rate; otherwise it is a WAV file and its header gives the rate. Named
    // files must be regular files (a FIFO or a device is refused without blocking on it). On
    // failure returns nullptr with *error naming the file: "PATH: cannot be opened",
    // "PATH: is not a regular file (a FIFO or a device)", "PATH: is not a WAV file libsndfile
    // reads (...)", "PATH: is a WAV file: ...", for raw samples of a WAV file.
    static std::unique_ptr<MpxRecording> open(const std::string &file,
                                              std::optional<double> rawRateHz, std::string *error);
    virtual ~MpxRecording() = default;

    // Samples a second, as the header or the caller gave it.
    virtual double rate() const = 0;

    // Fills out with the next samples of the multiplex (a WAV file's first channel), scaled
    // so that 75 kHz deviation is 1.0, and returns how many; fewer than out.size() only at the
    // end, 0 after it. A read error returns 0 with *error set (empty otherwise). One caller at
    // a time.
    virtual size_t read(std::span<float> out, std::string *error) = 0;

    // The name used in messages: the path, or "standard input".
    const std::string &name() const { return name_; }

  protected:
    explicit MpxRecording(std::string name) : name_(std::move(name)) {}

  private:
    std::string name_;
};

}  // namespace fmradio
