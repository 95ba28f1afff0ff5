// An I/Q recording being written: SigMF (PATH.sigmf-meta, PATH.sigmf-data) in cu8, ci16_le or
// cf32_le, or raw unsigned 8-bit samples as rtl_sdr writes them.
#pragma once

#include <complex>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "signal_options.hpp"

namespace fmsignal {

// What the metadata says of the recording besides its format.
struct RecordingInfo {
    uint32_t rateHz = 0;
    uint32_t centreKHz = 0;
    std::string description;
    // One annotation a station: its channel and label.
    struct Station {
        uint32_t frequencyKHz;
        std::string label;
    };
    std::vector<Station> stations;
};

// Not thread-safe. The metadata is written at open, so that a reader finds both files.
class IqFile {
  public:
    // Samples are multiplied by `gain` and then clipped to the format's full scale (±1.0 for
    // cf32_le). False with *error naming the file when one cannot be created.
    bool open(const std::string &output, IqFormat format, const RecordingInfo &info, float gain,
              std::string *error);
    // False with *error when the disk refuses the samples.
    bool write(std::span<const std::complex<float>> samples, std::string *error);
    // Flushes and closes; false with *error when the last write fails.
    bool close(std::string *error);
    ~IqFile();

    // The file with the samples.
    const std::string &dataPath() const { return dataPath_; }

  private:
    std::FILE *file_ = nullptr;
    std::string dataPath_;
    IqFormat format_ = IqFormat::Cu8;
    float gain_ = 1;
    std::vector<uint8_t> bytes_;
};

}  // namespace fmsignal
