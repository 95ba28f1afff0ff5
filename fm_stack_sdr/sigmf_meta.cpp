/*
 * Turns a SigMF metadata file into the RecordingFormat a recording is opened with. The whole text
 * is parsed as JSON, then the sample type, the rate and the centre frequency are picked out in
 * turn, and the first one missing or mistyped ends the reading with a reason in *error. The data
 * file's path is derived from the metadata's own path and is not checked.
 */
#include "sigmf_meta.hpp"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace fmsdr {
namespace {

constexpr const char *kMetaSuffix = ".sigmf-meta";
constexpr const char *kDataSuffix = ".sigmf-data";
// Rates and frequencies beyond this are not a recording of the FM band.
constexpr double kMaxHz = 4.0e9;

// A positive number of Hz at key of object, or nullopt.
std::optional<uint32_t> hzAt(const nlohmann::json &object, const char *key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number()) return std::nullopt;
    // Read as a double so that 2400000 and 2.4e6 are both accepted.
    const double v = it->get<double>();
    // The upper bound also keeps the rounded value within uint32_t, which ends near 4.29e9.
    if (!std::isfinite(v) || v < 1.0 || v > kMaxHz) return std::nullopt;
    return static_cast<uint32_t>(std::lround(v));
}

}  // namespace

std::optional<RecordingFormat> readSigmfMeta(const std::string &metaPath, std::string *error) {
    std::ifstream in(metaPath);
    if (!in) {
        *error = metaPath + ": " + std::strerror(errno);
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    // The false turns exceptions off: bad JSON, an empty file included, comes back as a discarded
    // value and is refused below.
    const nlohmann::json meta = nlohmann::json::parse(text.str(), nullptr, false);
    if (meta.is_discarded() || !meta.is_object()) {
        *error = metaPath + ": not SigMF metadata (not a JSON object)";
        return std::nullopt;
    }
    const auto global = meta.find("global");
    if (global == meta.end() || !global->is_object()) {
        *error = metaPath + ": no \"global\" object";
        return std::nullopt;
    }
    RecordingFormat f;
    const auto datatype = global->find("core:datatype");
    if (datatype == global->end() || !datatype->is_string()) {
        *error = metaPath + ": no global core:datatype";
        return std::nullopt;
    }
    const auto format = sampleFormatNamed(datatype->get<std::string>());
    if (!format) {
        *error = metaPath + ": core:datatype \"" + datatype->get<std::string>() +
                 "\" is not one the stack reads (cu8, ci16_le, cf32_le)";
        return std::nullopt;
    }
    f.format = *format;
    const auto rate = hzAt(*global, "core:sample_rate");
    if (!rate) {
        *error = metaPath + ": no global core:sample_rate in Hz";
        return std::nullopt;
    }
    f.rateHz = *rate;
    const auto captures = meta.find("captures");
    // The order of the tests matters: captures is dereferenced only once it is known to exist, and
    // element 0 is touched only in a non-empty array. Each failed test gives the same nullopt as a
    // bad frequency.
    const auto centre = captures != meta.end() && captures->is_array() && !captures->empty() &&
                                (*captures)[0].is_object()
                            ? hzAt((*captures)[0], "core:frequency")
                            : std::nullopt;
    if (!centre) {
        *error = metaPath + ": no captures[0] core:frequency in Hz";
        return std::nullopt;
    }
    f.centreHz = *centre;
    const std::string suffix = kMetaSuffix;
    // "a.sigmf-meta" becomes "a.sigmf-data". A path without the suffix, or one that is nothing but
    // the suffix, gets .sigmf-data appended instead.
    f.dataPath =
        metaPath.size() > suffix.size() &&
                metaPath.compare(metaPath.size() - suffix.size(), suffix.size(), suffix) == 0
            ? metaPath.substr(0, metaPath.size() - suffix.size()) + kDataSuffix
            : metaPath + kDataSuffix;
    return f;
}

}  // namespace fmsdr
