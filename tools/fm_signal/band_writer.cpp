/*
 * Renders either a whole band as an I/Q recording or one station's multiplex as a WAV file, block
 * by block, so the sample buffers do not grow with the duration. For a band, every group log is
 * loaded first, then the output is opened, and each block passes from the summed carriers through
 * the channel to the file. Both functions rely on options that parseSignalOptions has accepted and
 * stop at the first failure.
 */
#include "band_writer.hpp"

#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "iq_file.hpp"
#include "station_signal.hpp"

namespace fmsignal {
namespace {

constexpr size_t kBlock = 1 << 16;
// The scale leaves this many noise deviations above the carriers' summed peak.
constexpr double kNoiseDeviations = 4;

}  // namespace

// Needs at least one station, because front() on an empty list is undefined; the option check
// refuses an empty list.
bool writeBand(const SignalOptions &o, std::string *error) {
    double cnTop = o.stations.front().cnDb;
    for (const StationSetting &s : o.stations) cnTop = std::max(cnTop, s.cnDb);

    // The strongest station is the channel's reference carrier of power 1; the others stand
    // below it by their C/N, above one noise floor.
    std::vector<std::unique_ptr<StationSignal>> stations;
    RecordingInfo info;
    info.rateHz = o.rateHz;
    info.centreKHz = o.centreKHz;
    double amplitudeSum = 0;
    for (const StationSetting &s : o.stations) {
        std::vector<sdr::RdsGroup> groups = completeGroups(s.groupLog, error);
        if (groups.empty()) return false;
        auto station = std::make_unique<StationSignal>(s, std::move(groups));
        // Decibels of power become an amplitude through the divisor 20: with stations at 30 and 10
        // dB, the first gets 1.0 and the second 0.1.
        const auto amplitude = static_cast<float>(std::pow(10.0, (s.cnDb - cnTop) / 20));
        amplitudeSum += amplitude;
        station->placeCarrier(o.rateHz, (double(s.frequencyKHz) - o.centreKHz) * 1000, amplitude);
        stations.push_back(std::move(station));
        info.stations.push_back(
            {s.frequencyKHz, std::filesystem::path(s.groupLog).filename().string()});
    }
    info.description = std::to_string(o.stations.size()) + " FM station(s) with RDS";

    sdr::IqChannelSettings channelSettings;
    channelSettings.iqRateHz = o.rateHz;
    channelSettings.cnDb = cnTop;
    channelSettings.frequencyOffsetHz = o.offsetHz;
    channelSettings.sampleRatePpm = o.ppm;
    channelSettings.fading = o.fading;
    channelSettings.seed = o.seed;
    sdr::IqChannel channel(channelSettings);

    const double echo = o.fading ? std::pow(10.0, o.fading->gainDb / 20) : 0.0;
    // With amplitudes 1.0 and 0.1 and an echo of -20 dB, the carriers can reach 1.1 * 1.1 = 1.21
    // before the noise margin is added. The gain is the inverse of this peak, so only rarer noise
    // excursions are clipped.
    const double peak =
        amplitudeSum * (1 + echo) + kNoiseDeviations * std::sqrt(channel.noisePower() / 2);
    IqFile file;
    // Opened only after all logs were read, so a bad log leaves an existing recording untouched.
    if (!file.open(o.output, o.format, info, static_cast<float>(1 / peak), error)) return false;

    const auto total = static_cast<uint64_t>(std::llround(o.seconds * o.rateHz));
    std::vector<std::complex<float>> band(kBlock), received;
    uint64_t written = 0;
    while (written < total) {
        std::fill(band.begin(), band.end(), std::complex<float>{});
        for (auto &station : stations) station->addCarrier(band);
        received.clear();
        channel.process(band, received);
        // The channel may return more or fewer samples than it was given, so progress follows what
        // it delivered, and the last block is cut to the exact total.
        const size_t n = static_cast<size_t>(std::min<uint64_t>(received.size(), total - written));
        if (!file.write(std::span(received).first(n), error)) return false;
        written += n;
    }
    // Samples still buffered by the C library may fail to reach the disk only now, so this result
    // counts as much as those of the writes.
    return file.close(error);
}

bool writeMultiplex(const SignalOptions &o, std::string *error) {
    const StationSetting &s = o.stations.front();
    std::vector<sdr::RdsGroup> groups = completeGroups(s.groupLog, error);
    if (groups.empty()) return false;
    StationSignal station(s, std::move(groups));

    SF_INFO format{};
    format.samplerate = static_cast<int>(kMpxRateHz);
    format.channels = 1;
    format.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE *wav = sf_open(o.mpxWav.c_str(), SFM_WRITE, &format);
    if (wav == nullptr) {
        *error = o.mpxWav + ": cannot write it: " + sf_strerror(nullptr);
        return false;
    }
    // The multiplex peaks a little above 1.0 (pilot and RDS on top of the programme): the
    // float samples are written as they are, not clipped.
    sf_command(wav, SFC_SET_CLIPPING, nullptr, SF_FALSE);
    const auto total = static_cast<uint64_t>(std::llround(o.seconds * kMpxRateHz));
    std::vector<float> block(kBlock);
    bool ok = true;
    for (uint64_t done = 0; done < total && ok;) {
        // The last block is usually shorter: 240000 samples are three blocks of 65536 and one of
        // 43392.
        const auto n = static_cast<size_t>(std::min<uint64_t>(kBlock, total - done));
        station.multiplex(std::span(block).first(n));
        ok = sf_write_float(wav, block.data(), static_cast<sf_count_t>(n)) ==
             static_cast<sf_count_t>(n);
        done += n;
    }
    // The library's message must be fetched before sf_close, which ends the handle. A failing
    // close is reported only if no write failed before it, so the first error is kept.
    if (!ok) *error = o.mpxWav + ": cannot write it: " + sf_strerror(wav);
    if (sf_close(wav) != 0 && ok) {
        *error = o.mpxWav + ": cannot write it";
        ok = false;
    }
    return ok;
}

}  // namespace fmsignal
