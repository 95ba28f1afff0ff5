/*
 * Builds one station as a chain of generators: two tone or silence sources and an RDS modulator
 * feed the composer, and placeCarrier puts an FM modulator behind it. Both multiplex and
 * addCarrier draw on that same composer, so samples taken through one are not repeated by the
 * other.
 */
#include "station_signal.hpp"

#include <group_log.hpp>

namespace fmsignal {
namespace {

std::unique_ptr<sdr::SampleSource> toneOrSilence(double hz) {
    if (hz == 0) return std::make_unique<sdr::SilenceSource>();
    return std::make_unique<sdr::ToneSource>(kMpxRateHz, hz, kToneAmplitude);
}

}  // namespace

std::vector<sdr::RdsGroup> completeGroups(const std::string &path, std::string *error) {
    const std::optional<rdslog::GroupLog> log = rdslog::readGroupLog(path, error);
    std::vector<sdr::RdsGroup> groups;
    // An unreadable log leaves *error as readGroupLog set it; the message below is for a log that
    // was read but holds no complete group.
    if (!log) return groups;
    for (const rdslog::LoggedGroup &g : log->groups)
        if (g.complete()) groups.push_back({g.blocks[0], g.blocks[1], g.blocks[2], g.blocks[3]});
    if (groups.empty()) *error = path + ": no complete group to send";
    return groups;
}

StationSignal::StationSignal(const StationSetting &station, std::vector<sdr::RdsGroup> groups)
    : left_(toneOrSilence(station.leftHz)), right_(toneOrSilence(station.rightHz)) {
    // Made before the composer, which takes a plain pointer to it; the member order also destroys
    // the composer before its sources.
    rds_ = std::make_unique<sdr::RdsModulator>(std::move(groups), kMpxRateHz);
    sdr::MpxComposerSettings settings;
    settings.rateHz = kMpxRateHz;
    settings.preemphasisUs = station.preemphasisUs;
    // The composer and the RDS modulator start together: the 57 kHz carrier is locked to the
    // pilot, as a station runs them.
    composer_ = std::make_unique<sdr::MpxComposer>(settings, *left_, *right_, rds_.get());
}

void StationSignal::placeCarrier(double iqRateHz, double offsetHz, float amplitude) {
    sdr::FmModulatorSettings settings;
    settings.mpxRateHz = kMpxRateHz;
    settings.iqRateHz = iqRateHz;
    settings.offsetHz = offsetHz;
    settings.amplitude = amplitude;
    modulator_ = std::make_unique<sdr::FmModulator>(settings, *composer_);
}

}  // namespace fmsignal
