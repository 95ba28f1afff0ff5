#include "scan.hpp"

#include <selvor.h>

#include "rds_text.hpp"

namespace fmradio {
namespace {

constexpr uint32_t kBandBottomKHz = 76000;

}  // namespace

ScannedStation visitStation(Radio &radio, const ScanWaits &waits) {
    ScannedStation st;
    st.signal = radio.signal();
    // A cut-off radiotext in the table reads like the station's own: wait for a whole one.
    if (radio.waitForPs(waits.ps)) radio.waitForRadioText(waits.radioText);
    st.data = radio.snapshot();
    return st;
}

std::string stationCount(size_t n) {
    return std::to_string(n) + (n == 1 ? " station" : " stations");
}

bool scanBand(Radio &radio, std::FILE *progress, std::vector<ScannedStation> *found,
              std::string *error, const ScanWaits &waits) {
    found->clear();
    if (!radio.tune(kBandBottomKHz, error)) return false;
    const uint32_t level = radio.searchLevel();
    if (radio.signal() >= level && level > 0) found->push_back(visitStation(radio, waits));
    uint32_t last = kBandBottomKHz;
    while (true) {
        const auto change = radio.seek(true, error);
        if (!change) return false;
        // Stops at the top of the band; a wrap to the bottom would mean the same.
        if (change->reason == FM_REASON_SEEK_BAND_LIMIT || change->frequencyKHz <= last) break;
        last = change->frequencyKHz;
        if (progress != nullptr)
            std::fprintf(progress, "scan: station at %s MHz ...", formatMHz(last).c_str());
        found->push_back(visitStation(radio, waits));
        if (progress != nullptr) {
            const auto &s = found->back().data;
            std::fprintf(progress, " %s\n",
                         s.hasRds ? (s.ps.empty() ? "-" : s.ps.c_str()) : "(no RDS)");
            std::fflush(progress);
        }
    }
    return true;
}

int runScan(const Options &options) {
    std::string error;
    auto radio = Radio::open(options, &error);
    if (!radio) {
        std::fprintf(stderr, "fmradio: %s\n", error.c_str());
        return kExitFailure;
    }
    std::vector<ScannedStation> found;
    if (!options.json) std::fprintf(stderr, "scan: 76.0 to 108.0 MHz\n");
    if (!scanBand(*radio, options.json ? nullptr : stderr, &found, &error)) {
        std::fprintf(stderr, "fmradio: %s\n", error.c_str());
        return kExitFailure;
    }
    if (options.json) {
        for (const auto &s : found) std::printf("%s\n", stationJson(s).c_str());
    } else {
        std::printf("%s", formatStationTable(found).c_str());
        std::printf("%s\n", stationCount(found.size()).c_str());
    }
    std::fflush(stdout);
    return kExitSuccess;
}

}  // namespace fmradio
