/*
 * Demodulates one station of an I/Q recording to RDS groups by presenting it as a multiplex
 * recording. readIqRecording settles the sample format, checks that the station's channel fits
 * into the recorded band and sets an FM receiver to its offset from the centre. IqMultiplex then
 * wraps file and receiver, and demodulateGroups takes the multiplex from it while it pulls I/Q
 * chunk by chunk. Without FMRADIO_IQ the same functions exist, but reading fails with a message,
 * so callers need no conditional code.
 */
#include "iq_input.hpp"

#if defined(FMRADIO_IQ)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <vector>

#include "fm_receiver.hpp"
#include "mpx_input.hpp"
#include "mpx_recording.hpp"
#include "recording_source.hpp"
#include "sigmf_meta.hpp"
#endif

namespace fmradio {

namespace {
constexpr std::string_view kSigmfSuffix = ".sigmf-meta";
}  // namespace

bool isSigmfName(std::string_view file) {
    // Strictly longer, so a bare ".sigmf-meta" with no name before it does not count; the test
    // also keeps the subtraction below from wrapping.
    return file.size() > kSigmfSuffix.size() &&
           file.substr(file.size() - kSigmfSuffix.size()) == kSigmfSuffix;
}

bool isIqInput(const Options &options) {
    return options.iqRateHz.has_value() || isSigmfName(options.decodeFile);
}

#if !defined(FMRADIO_IQ)

bool iqDecodingBuiltIn() {
    return false;
}

std::optional<rdslog::GroupLog> readIqRecording(const Options &options, std::string *error) {
    *error = options.decodeFile +
             ": is an I/Q recording, but I/Q decoding is not built into this fmradio (it needs "
             "the software radio: liquid-dsp and libsndfile)";
    return std::nullopt;
}

#else

namespace {

// I/Q read at once: about 7 ms at 2.4 MS/s.
constexpr size_t kIqChunk = 16384;

// In MHz with as many decimals as the frequency needs, at least one: "97.1", "97.85".
std::string mhz(uint64_t hz) {
    int decimals = 1;
    // Adds decimals until nothing is left over: 97850000 leaves 50000 at 100 kHz and nothing at 10
    // kHz, so two decimals, "97.85". The sixth stands for 1 Hz, where the loop ends.
    for (uint64_t unit = 100000; decimals < 6 && hz % unit != 0; unit /= 10) ++decimals;
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(hz) / 1e6);
    return text;
}

std::string megahertz(uint64_t hz) {
    return mhz(hz) + " MHz";
}

// The multiplex of one station of an I/Q recording, as a recording of it: each read pulls
// I/Q through the FM receiver until it has the multiplex asked for, and the recording ends
// where its file does (the stack's source would loop).
class IqMultiplex final : public MpxRecording {
  public:
    IqMultiplex(std::string name, std::unique_ptr<fmsdr::RecordingSource> source, uint64_t samples,
                std::unique_ptr<sdr::FmReceiver> receiver)
        : MpxRecording(std::move(name)),
          source_(std::move(source)),
          remaining_(samples),
          receiver_(std::move(receiver)) {}

    double rate() const override { return receiver_->mpxRate(); }

    // Fills out completely unless the recording ends, so a short count means the end. On a read
    // error it returns 0 with *error set, and samples already copied into out do not count.
    size_t read(std::span<float> out, std::string *error) override {
        error->clear();
        size_t used = 0;
        while (used < out.size()) {
            // Leftovers first: a chunk of I/Q may make more multiplex than was asked for, and the
            // rest waits in mpx_ for the next call.
            if (next_ < mpx_.size()) {
                const size_t n = std::min(out.size() - used, mpx_.size() - next_);
                std::copy_n(mpx_.begin() + static_cast<std::ptrdiff_t>(next_), n,
                            out.begin() + static_cast<std::ptrdiff_t>(used));
                used += n;
                next_ += n;
                continue;
            }
            mpx_.clear();
            next_ = 0;
            if (remaining_ == 0) break;
            // The last chunk is cut to what the file still holds, or the source would start over:
            // 40000 samples are read as 16384, 16384 and 7232.
            iq_.resize(static_cast<size_t>(std::min<uint64_t>(kIqChunk, remaining_)));
            const size_t got = source_->read(iq_, std::chrono::milliseconds(0), error);
            if (!error->empty()) return 0;
            if (got == 0) break;
            remaining_ -= got;
            receiver_->process(std::span<const std::complex<float> >(iq_.data(), got), mpx_,
                               sound_);
            sound_.clear();  // decode hears nothing
        }
        return used;
    }

  private:
    std::unique_ptr<fmsdr::RecordingSource> source_;
    uint64_t remaining_;  // samples of the file not yet read
    std::unique_ptr<sdr::FmReceiver> receiver_;
    std::vector<std::complex<float> > iq_;
    std::vector<float> mpx_;  // made, from next_ on not yet handed out
    size_t next_ = 0;
    std::vector<float> sound_;
};

std::optional<fmsdr::RecordingFormat> formatOf(const Options &options, std::string *error) {
    if (isSigmfName(options.decodeFile)) return fmsdr::readSigmfMeta(options.decodeFile, error);
    fmsdr::RecordingFormat format;
    format.dataPath = options.decodeFile;
    format.format = fmsdr::SampleFormat::Cu8;
    // Without a given rate this is 0, which readIqRecording refuses as too low.
    format.rateHz = options.iqRateHz.value_or(0);
    format.centreHz = options.iqCentreHz.value_or(0);
    return format;
}

}  // namespace

bool iqDecodingBuiltIn() {
    return true;
}

std::optional<rdslog::GroupLog> readIqRecording(const Options &options, std::string *error) {
    const std::string &name = options.decodeFile;
    const auto format = formatOf(options, error);
    if (!format) return std::nullopt;
    if (format->rateHz < kLowestIqRateHz) {
        *error = name + ": its rate of " + std::to_string(format->rateHz) +
                 " Hz is below the 250 kHz an FM receiver takes";
        return std::nullopt;
    }
    auto source = fmsdr::RecordingSource::open(*format, fmsdr::Pace::AsFastAsPossible, error);
    if (!source) return std::nullopt;

    // What the stack's scan would tune in it; a station need only lie whole inside.
    const fmsdr::Coverage covers = source->coverage();
    const std::string range = covers.lowKHz <= covers.highKHz
                                  ? mhz(uint64_t{covers.lowKHz} * 1000) + " to " +
                                        megahertz(uint64_t{covers.highKHz} * 1000)
                                  : "only its centre, " + megahertz(format->centreHz);
    // With no station given the centre serves, as long as the coverage is one channel or none; a
    // wider recording leaves the choice open and is refused.
    uint64_t stationHz = format->centreHz;
    if (options.iqStationKHz) {
        stationHz = uint64_t{*options.iqStationKHz} * 1000;
    } else if (covers.lowKHz < covers.highKHz) {
        *error = name + ": covers " + range + ": give the station with --freq MHZ";
        return std::nullopt;
    }
    // Converted before the subtraction: a station below the centre needs a negative offset, which
    // unsigned numbers would wrap.
    const double offsetHz = static_cast<double>(stationHz) - format->centreHz;
    // The whole channel must lie inside the band, which reaches half the rate to each side: at 2.4
    // MS/s a station may be 1.2 MHz from the centre, less half a channel's width.
    const double reachHz = format->rateHz / 2.0 - sdr::FmReceiver::kChannelHalfWidthHz;
    if (std::fabs(offsetHz) > reachHz) {
        *error = name + ": " + megahertz(stationHz) + " is outside the " +
                 (covers.lowKHz <= covers.highKHz ? range : megahertz(format->centreHz)) +
                 " it covers";
        return std::nullopt;
    }

    std::unique_ptr<sdr::FmReceiver> receiver;
    try {
        sdr::FmReceiverSettings settings;
        settings.iqRateHz = format->rateHz;
        receiver = std::make_unique<sdr::FmReceiver>(settings);
    } catch (const std::exception &e) {
        *error = name + ": " + e.what();
        return std::nullopt;
    }
    receiver->setOffset(offsetHz);
    std::error_code ec;
    const uint64_t bytes = std::filesystem::file_size(format->dataPath, ec);
    // A size that cannot be read counts as no samples, so the multiplex ends at its first read.
    // The division drops an incomplete sample at the end of the file.
    const uint64_t samples = ec ? 0 : bytes / fmsdr::bytesPerSample(format->format);
    IqMultiplex multiplex(name, std::move(source), samples, std::move(receiver));

    auto log = demodulateGroups(multiplex, "I/Q at " + megahertz(stationHz), error);
    if (log) log->headerFrequencyKHz = static_cast<uint32_t>(stationHz / 1000);
    return log;
}

#endif

}  // namespace fmradio
