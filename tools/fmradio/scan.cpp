#include "scan.hpp"

#include <selvor.h>

#include "rds_text.hpp"

namespace fmradio {
namespace {

constexpr uint32_t kBandBottomKHz = 76000;
constexpr auto kPsTimeout = std::chrono::milliseconds(8000);

ScannedStation visit(Radio &radio) {
    ScannedStation st;
    st.signal = radio.signal();
    radio.waitForPs(kPsTimeout);
    st.data = radio.snapshot();
    return st;
}

}  // namespace

bool scanBand(Radio &radio, std::FILE *progress, std::vector<ScannedStation> *found,
              std::string *error) {
    found->clear();
    if (!radio.tune(kBandBottomKHz, error)) return false;
    const uint32_t level = radio.searchLevel();
    if (radio.signal() >= level && level > 0) found->push_back(visit(radio));
    uint32_t last = kBandBottomKHz;
    while (true) {
        const auto change = radio.seek(true, error);
        if (!change) return false;
        // Stops at the top of the band; a wrap to the bottom would mean the same.
        if (change->reason == FM_REASON_SEEK_BAND_LIMIT || change->frequencyKHz <= last) break;
        last = change->frequencyKHz;
        if (progress != nullptr)
            std::fprintf(progress, "scan: station at %s MHz ...", formatMHz(last).c_str());
        found->push_back(visit(radio));
        if (progress != nullptr) {
            const auto &s = found->back().data;
            std::fprintf(progress, " %s\n", s.hasRds ? s.ps.c_str() : "(no RDS)");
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
        return 1;
    }
    std::vector<ScannedStation> found;
    if (!options.json) std::fprintf(stderr, "scan: 76.0 to 108.0 MHz\n");
    if (!scanBand(*radio, options.json ? nullptr : stderr, &found, &error)) {
        std::fprintf(stderr, "fmradio: %s\n", error.c_str());
        return 1;
    }
    if (options.json) {
        for (const auto &s : found) std::printf("%s\n", stationJson(s).c_str());
    } else {
        std::printf("%s", formatStationTable(found).c_str());
        std::printf("%zu stations\n", found.size());
    }
    std::fflush(stdout);
    return 0;
}

}  // namespace fmradio
