#include "iq_file.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>

namespace fmsignal {
namespace {

// RawCu8 would also fall to the default, but open writes no metadata for it.
const char *datatype(IqFormat f) {
    switch (f) {
        case IqFormat::Ci16Le:
            return "ci16_le";
        case IqFormat::Cf32Le:
            return "cf32_le";
        default:
            return "cu8";
    }
}

std::string jsonString(const std::string &s) {
    std::string out = "\"";
    for (const char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            // Holds the six characters of an escape and the terminating zero.
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string metadata(IqFormat format, const RecordingInfo &info) {
    const uint64_t centreHz = uint64_t(info.centreKHz) * 1000;
    std::string m = "{\n  \"global\": {\n";
    m += "    \"core:datatype\": \"" + std::string(datatype(format)) + "\",\n";
    m += "    \"core:sample_rate\": " + std::to_string(info.rateHz) + ",\n";
    m += "    \"core:version\": \"1.0.0\",\n";
    m += "    \"core:recorder\": \"fm_signal\",\n";
    m += "    \"core:description\": " + jsonString(info.description) + "\n  },\n";
    m += "  \"captures\": [\n    {\"core:sample_start\": 0, \"core:frequency\": " +
         std::to_string(centreHz) + "}\n  ],\n  \"annotations\": [";
    for (size_t i = 0; i < info.stations.size(); ++i) {
        // The edges lie 100 kHz either side of the carrier: 98100 kHz gives 98000000 to 98200000
        // Hz. The unsigned subtraction needs a carrier of at least 100 kHz, which the option
        // check's band limits ensure.
        const uint64_t f = uint64_t(info.stations[i].frequencyKHz) * 1000;
        // The separator goes before each entry, so no comma follows the last one, which JSON
        // forbids.
        m += i == 0 ? "\n" : ",\n";
        m += "    {\"core:sample_start\": 0, \"core:freq_lower_edge\": " +
             std::to_string(f - 100000) +
             ", \"core:freq_upper_edge\": " + std::to_string(f + 100000) +
             ", \"core:label\": " + jsonString(info.stations[i].label) + "}";
    }
    m += info.stations.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return m;
}

// Scaling by 32767 keeps the range symmetric: -1 gives -32767, and -32768 is never produced.
// Clamping comes first, because a larger value would not fit the 16-bit result.
int16_t int16Of(float v) {
    return static_cast<int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
}

// The range is centred on 127.5, so -1 gives 0, +1 gives 255 and silence rounds up to 128.
uint8_t uint8Of(float v) {
    return static_cast<uint8_t>(std::lround(127.5f + std::clamp(v, -1.0f, 1.0f) * 127.5f));
}

}  // namespace

bool IqFile::open(const std::string &output, IqFormat format, const RecordingInfo &info, float gain,
                  std::string *error) {
    format_ = format;
    gain_ = gain;
    if (format == IqFormat::RawCu8) {
        dataPath_ = output;
    } else {
        // Either SigMF name or the bare base may be given: "band", "band.sigmf-meta" and
        // "band.sigmf-data" all lead to the same pair of files.
        const std::string base = sigmfBase(output);
        const std::string metaPath = base + ".sigmf-meta";
        dataPath_ = base + ".sigmf-data";
        std::ofstream meta(metaPath, std::ios::binary | std::ios::trunc);
        meta << metadata(format, info);
        // A failed open of the stream also shows up here, because the stream stays in its failed
        // state; the flush brings out write errors before any samples are made.
        if (!meta.flush()) {
            *error = metaPath + ": cannot write it: " + std::strerror(errno);
            return false;
        }
    }
    file_ = std::fopen(dataPath_.c_str(), "wb");
    if (file_ == nullptr) {
        *error = dataPath_ + ": cannot write it: " + std::strerror(errno);
        return false;
    }
    return true;
}

bool IqFile::write(std::span<const std::complex<float>> samples, std::string *error) {
    // The buffer is a member so that its capacity is reused from one block to the next.
    bytes_.clear();
    switch (format_) {
        case IqFormat::Cu8:
        case IqFormat::RawCu8:
            bytes_.resize(samples.size() * 2);
            for (size_t i = 0; i < samples.size(); ++i) {
                bytes_[2 * i] = uint8Of(samples[i].real() * gain_);
                bytes_[2 * i + 1] = uint8Of(samples[i].imag() * gain_);
            }
            break;
        case IqFormat::Ci16Le:
            bytes_.resize(samples.size() * 4);
            for (size_t i = 0; i < samples.size(); ++i) {
                const int16_t v[2] = {int16Of(samples[i].real() * gain_),
                                      int16Of(samples[i].imag() * gain_)};
                for (int k = 0; k < 2; ++k) {
                    // The bytes are split by arithmetic, low byte first, so the file is
                    // little-endian on any machine. The unsigned copy keeps the bit pattern: -2
                    // becomes 0xFFFE and is stored as FE FF.
                    const auto u = static_cast<uint16_t>(v[k]);
                    bytes_[4 * i + 2 * k] = static_cast<uint8_t>(u & 0xFF);
                    bytes_[4 * i + 2 * k + 1] = static_cast<uint8_t>(u >> 8);
                }
            }
            break;
        case IqFormat::Cf32Le:
            bytes_.resize(samples.size() * 8);
            for (size_t i = 0; i < samples.size(); ++i) {
                const float v[2] = {std::clamp(samples[i].real() * gain_, -1.0f, 1.0f),
                                    std::clamp(samples[i].imag() * gain_, -1.0f, 1.0f)};
                for (int k = 0; k < 2; ++k) {
                    // memcpy takes the float's bits without breaking aliasing rules; 1.0 is
                    // 0x3F800000 and is stored as 00 00 80 3F.
                    uint32_t bits = 0;
                    std::memcpy(&bits, &v[k], sizeof bits);
                    for (int b = 0; b < 4; ++b)
                        bytes_[8 * i + 4 * k + b] = static_cast<uint8_t>(bits >> (8 * b));
                }
            }
            break;
    }
    // An empty span writes nothing and succeeds, since both counts are zero.
    if (std::fwrite(bytes_.data(), 1, bytes_.size(), file_) != bytes_.size()) {
        *error = dataPath_ + ": cannot write it: " + std::strerror(errno);
        return false;
    }
    return true;
}

bool IqFile::close(std::string *error) {
    // Closing a file that is not open succeeds, so a second call does no harm.
    if (file_ == nullptr) return true;
    const bool ok = std::fclose(file_) == 0;
    // Cleared even when fclose fails: the stream is gone either way, and the destructor must not
    // close it again.
    file_ = nullptr;
    if (!ok) *error = dataPath_ + ": cannot write it: " + std::strerror(errno);
    return ok;
}

// Covers callers that return early after a failed write.
IqFile::~IqFile() {
    if (file_ != nullptr) std::fclose(file_);
}

}  // namespace fmsignal
