#include "scan.hpp"

#include <selvor.h>

#include "errors.hpp"
#include "interrupt.hpp"
#include "rds_text.hpp"

namespace fmradio {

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

bool scanBand(Radio &radio, const ScanEvents &events, std::vector<ScannedStation> *found,
              std::string *error, bool *wasInterrupted, const ScanWaits &waits) {
    found->clear();
    if (wasInterrupted != nullptr) *wasInterrupted = false;
    auto stop = [&] {
        if (!interrupted()) return false;
        if (wasInterrupted != nullptr) *wasInterrupted = true;
        return true;
    };
    auto add = [&](ScannedStation st) {
        found->push_back(std::move(st));
        if (events.onStation) events.onStation(found->back());
    };
    uint32_t bottom = kScanBottomKHz;
    uint32_t result = FM_ERROR_SUCCESS;
    if (!radio.tune(bottom, error, &result)) {
        // A receiver without the lower band refuses its frequencies: scan the band it has.
        std::string again;
        if (result != FM_ERROR_INVALID_PARAMETER || !radio.tune(kBand0BottomKHz, &again))
            return false;
        bottom = kBand0BottomKHz;
        error->clear();
    }
    if (events.onStart) events.onStart(bottom);
    const uint32_t level = radio.searchLevel();
    if (radio.signal() >= level && level > 0) add(visitStation(radio, waits));
    uint32_t last = bottom;
    while (!stop()) {
        const auto change = radio.seek(true, error);
        if (!change) return false;
        // Stops at the top of the band; a wrap to the bottom would mean the same.
        if (change->reason == FM_REASON_SEEK_BAND_LIMIT || change->frequencyKHz <= last) break;
        last = change->frequencyKHz;
        ScannedStation st = visitStation(radio, waits);
        if (stop()) {
            // Cut short by the interrupt: its RDS may be partial, but it was found.
            add(std::move(st));
            break;
        }
        add(std::move(st));
    }
    return true;
}

int runScan(const Options &options) {
    catchInterrupts();
    std::string error;
    auto radio = Radio::open(options, &error);
    if (!radio) {
        reportError(error);
        return kExitFailure;
    }
    const bool json = options.json;
    bool headed = false;
    ScanEvents events;
    const std::string stack = describeStack(radio->stack());
    events.onStart = [json, &stack](uint32_t bottomKHz) {
        if (!json)
            std::fprintf(stderr, "scan: %s to 108.0 MHz on %s\n", formatMHz(bottomKHz).c_str(),
                         stack.c_str());
    };
    // Each station goes out as soon as it has been visited, the table's heading with the
    // first, so that a long scan shows what it has and a pipe gets it at once.
    events.onStation = [&](const ScannedStation &s) {
        if (json) {
            std::printf("%s\n", stationJson(s).c_str());
        } else {
            const auto &d = s.data;
            std::fprintf(stderr, "scan: station at %s MHz ... %s\n",
                         formatMHz(d.frequencyKHz).c_str(),
                         d.hasRds ? (d.ps.empty() ? "-" : d.ps.c_str()) : "(no RDS)");
        }
        if (json) {
        } else {
            const std::string table = formatStationTable({s});
            std::fputs(headed ? table.substr(table.find('\n') + 1).c_str() : table.c_str(), stdout);
            headed = true;
        }
        std::fflush(stdout);
    };
    std::vector<ScannedStation> found;
    bool cut = false;
    if (!scanBand(*radio, events, &found, &error, &cut)) {
        std::fflush(stdout);
        reportError(error);
        return kExitFailure;
    }
    if (!json) {
        if (!headed) std::fputs(formatStationTable({}).c_str(), stdout);
        std::printf("%s%s\n", stationCount(found.size()).c_str(), cut ? " (scan interrupted)" : "");
    }
    return finishOutput();
}

}  // namespace fmradio
