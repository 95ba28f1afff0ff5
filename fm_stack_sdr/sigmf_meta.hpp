// The SigMF metadata of an I/Q recording (PATH.sigmf-meta): what the stack needs of it to
// play PATH.sigmf-data.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "sample_format.hpp"

namespace fmsdr {

// How a recording's samples lie in its file, and what they cover.
struct RecordingFormat {
    std::string dataPath;
    SampleFormat format = SampleFormat::Cu8;
    uint32_t rateHz = 0;
    uint32_t centreHz = 0;
};

// Reads the metadata file: global core:datatype (cu8, ci16_le or cf32_le), core:sample_rate,
// and captures[0] core:frequency; the data file is the meta's path with .sigmf-data in place
// of .sigmf-meta (not opened here). nullopt with a reason naming the file in *error: it
// cannot be read, is not JSON, or lacks or mistypes one of these fields.
std::optional<RecordingFormat> readSigmfMeta(const std::string &metaPath, std::string *error);

}  // namespace fmsdr
