#include "mpx_input.hpp"

#if defined(FMRADIO_MPX)
// clang-format off
#include <complex>
#include <liquid/liquid.h>
// clang-format on

#include <fms_api.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

#include "interrupt.hpp"
#include "mpx_recording.hpp"
#include "rds_demodulator.hpp"
#endif

namespace fmradio {

bool isWavHeader(std::string_view head) {
    if (head.size() < 12) return false;
    const std::string_view chunk = head.substr(0, 4);
    return (chunk == "RIFF" || chunk == "RF64" || chunk == "BW64") && head.substr(8, 4) == "WAVE";
}

#if !defined(FMRADIO_MPX)

bool mpxDecodingBuiltIn() {
    return false;
}

std::optional<rdslog::GroupLog> readMpxRecording(const std::string &file, std::optional<double>,
                                                 std::string *error) {
    *error = (file == "-" ? std::string("standard input") : file) +
             ": is an FM multiplex recording, but MPX decoding is not built into this fmradio "
             "(it needs liquid-dsp and libsndfile)";
    return std::nullopt;
}

#else

namespace {

constexpr double kHighestDemodulatorRateHz = 1e6;  // RdsDemodulator's limit
// Chunks of about 5 ms: a group's time is the end of the chunk that completed it.
constexpr double kChunkSeconds = 0.005;
constexpr size_t kLeastChunk = 256;
// Decode hands the stack its groups as plain lines of 20 bytes ("XXXX XXXX XXXX XXXX\n"),
// which the stack reads up to the bound of a group log: about 20 hours of RDS.
constexpr size_t kPlainLineBytes = 20;
constexpr size_t kMostGroups = rdslog::kMaxGroupLogBytes / kPlainLineBytes;
// The anti-alias filter of the decimation: Kaiser window, this many input samples either side
// per decimation step, its pass band to 0.4 of the output rate (well above the RDS band).
constexpr unsigned kDecimatorSemiLength = 8;
constexpr float kDecimatorCutoff = 0.4f;
constexpr float kDecimatorStopDb = 60.0f;

// Takes every factor-th sample after a low-pass filter, for rates above the demodulator's.
class Decimator {
  public:
    explicit Decimator(unsigned factor) : factor_(factor) {
        if (factor_ < 2) return;
        std::vector<float> h(2 * kDecimatorSemiLength * factor_ + 1);
        liquid_firdes_kaiser(static_cast<unsigned>(h.size()), kDecimatorCutoff / factor_,
                             kDecimatorStopDb, 0.0f, h.data());
        double sum = 0;
        for (float v : h) sum += v;
        for (float &v : h) v = static_cast<float>(v / sum);  // unity gain at 0 Hz
        filter_ = firdecim_rrrf_create(factor_, h.data(), static_cast<unsigned>(h.size()));
    }
    ~Decimator() {
        if (filter_ != nullptr) firdecim_rrrf_destroy(filter_);
    }
    Decimator(const Decimator &) = delete;
    Decimator &operator=(const Decimator &) = delete;

    // The input again at 1/factor of its rate; a tail shorter than factor is dropped (the
    // reads give whole multiples of the factor except at the end).
    std::span<const float> run(std::span<float> in) {
        if (filter_ == nullptr) return in;
        const size_t outputs = in.size() / factor_;
        out_.resize(outputs);
        firdecim_rrrf_execute_block(filter_, in.data(), static_cast<unsigned>(outputs),
                                    out_.data());
        return out_;
    }

  private:
    unsigned factor_;
    firdecim_rrrf filter_ = nullptr;
    std::vector<float> out_;
};

std::string secondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", seconds);
    return text;
}

rdslog::LoggedGroup loggedGroup(const std::array<sdr::RdsBlock, 4> &group, double seconds) {
    rdslog::LoggedGroup g;
    for (int k = 0; k < 4; ++k) {
        const sdr::RdsBlock &b = group[static_cast<size_t>(k)];
        if ((b.status & FMS_RDS_BLOCK_ERROR) != 0) {
            g.missing = static_cast<uint8_t>(g.missing | (1u << k));
        } else {
            g.blocks[k] = b.data;
        }
    }
    g.time = secondsText(seconds);
    return g;
}

}  // namespace

bool mpxDecodingBuiltIn() {
    return true;
}

std::optional<rdslog::GroupLog> readMpxRecording(const std::string &file,
                                                 std::optional<double> rawRateHz,
                                                 std::string *error) {
    const auto recording = MpxRecording::open(file, rawRateHz, error);
    if (!recording) return std::nullopt;
    char what[64];
    std::snprintf(what, sizeof what, "multiplex at %.0f Hz", recording->rate());
    return demodulateGroups(*recording, what, error);
}

std::optional<rdslog::GroupLog> demodulateGroups(MpxRecording &recording, const std::string &what,
                                                 std::string *error) {
    const double rate = recording.rate();
    if (rate < kLowestMpxRateHz || rate > kHighestMpxRateHz) {
        char text[160];
        std::snprintf(text, sizeof text,
                      ": its rate of %.0f Hz is outside the 128 kHz to 10 MHz of an FM "
                      "multiplex recording",
                      rate);
        *error = recording.name() + text;
        return std::nullopt;
    }
    const auto factor = static_cast<unsigned>(std::ceil(rate / kHighestDemodulatorRateHz));
    Decimator decimator(factor);
    sdr::RdsDemodulator demodulator(rate / factor);

    const size_t chunk =
        std::max(kLeastChunk, static_cast<size_t>(rate * kChunkSeconds)) / factor * factor;
    std::vector<float> samples(chunk);
    std::vector<std::array<sdr::RdsBlock, 4> > groups;
    rdslog::GroupLog log;
    uint64_t position = 0;
    while (!interrupted()) {
        const size_t n = recording.read(samples, error);
        if (!error->empty()) return std::nullopt;
        if (n == 0) break;
        position += n;
        demodulator.process(decimator.run(std::span<float>(samples.data(), n)), groups);
        const double seconds = static_cast<double>(position) / rate;
        for (const auto &g : groups) log.groups.push_back(loggedGroup(g, seconds));
        groups.clear();
        if (log.groups.size() > kMostGroups) {
            *error = recording.name() + ": holds more RDS than decode plays (about 20 hours)";
            return std::nullopt;
        }
        if (n < samples.size()) break;
    }
    if (interrupted()) {
        error->clear();
        return std::nullopt;
    }
    if (log.completeCount() == 0) {
        char text[64];
        std::snprintf(text, sizeof text, ": no RDS group in its %.1f s of ",
                      static_cast<double>(position) / rate);
        *error = recording.name() + text + what +
                 (demodulator.pilotLocked() ? "" : " (and no 19 kHz pilot)");
        return std::nullopt;
    }
    return log;
}

#endif

}  // namespace fmradio
