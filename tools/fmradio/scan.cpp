#include "scan.hpp"

#include <selvor.h>

#include <algorithm>

#include "errors.hpp"
#include "interrupt.hpp"
#include "rds_text.hpp"

namespace fmradio {

ScanWaits scanWaits(double rdsSpeed, bool wholeRadioText) {
    if (wholeRadioText) return {};
    constexpr double kGroupMs = 1000.0 * 104.0 / 1187.5;  // 104 bits at 1187.5 bit/s
    const double grace = std::max(kGraceFloorMs, kGraceGroups * kGroupMs / std::max(rdsSpeed, 1.0));
    ScanWaits waits;
    waits.radioText = std::chrono::milliseconds(static_cast<int64_t>(grace));
    return waits;
}

ScannedStation visitStation(Radio &radio, const ScanWaits &waits,
                            const std::function<void(const StationSnapshot &)> &onNamed) {
    ScannedStation st;
    st.signal = radio.signal();
    if (radio.waitForPs(waits.ps)) {
        if (onNamed) onNamed(radio.snapshot());
        // The tuner cannot stay for every text: what has not come by then is shown partial.
        radio.waitForRadioText(waits.radioText);
    }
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
    uint32_t bottom = 0;
    if (!radio.tuneBottom(&bottom, error)) return false;
    if (events.onStart) events.onStart(bottom);
    const uint32_t level = radio.searchLevel();
    if (radio.signal() >= level && level > 0) add(visitStation(radio, waits, events.onNamed));
    uint32_t last = bottom;
    while (!stop()) {
        const auto change = radio.seek(true, error);
        if (!change) return false;
        // Stops at the top of the band; a wrap to the bottom would mean the same.
        if (change->reason == FM_REASON_SEEK_BAND_LIMIT || change->frequencyKHz <= last) break;
        last = change->frequencyKHz;
        ScannedStation st = visitStation(radio, waits, events.onNamed);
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
    // A station is named on stderr as soon as its name is confirmed; its row or JSON line goes
    // out once the scan leaves it, the table's heading with the first, so that a long scan
    // shows what it has and a pipe gets it at once.
    auto progress = [json](uint32_t kHz, const char *what) {
        if (!json)
            std::fprintf(stderr, "scan: station at %s MHz ... %s\n", formatMHz(kHz).c_str(), what);
    };
    events.onNamed = [&](const StationSnapshot &d) { progress(d.frequencyKHz, d.ps.c_str()); };
    events.onStation = [&](const ScannedStation &s) {
        const auto &d = s.data;
        if (json) {
            std::printf("%s\n", stationJson(s).c_str());
        } else {
            if (d.ps.empty()) progress(d.frequencyKHz, d.hasRds ? "-" : "(no RDS)");
            const std::string table = formatStationTable({s});
            std::fputs(headed ? table.substr(table.find('\n') + 1).c_str() : table.c_str(), stdout);
            headed = true;
        }
        std::fflush(stdout);
    };
    std::vector<ScannedStation> found;
    bool cut = false;
    if (!scanBand(*radio, events, &found, &error, &cut,
                  scanWaits(radio->rdsSpeed(), options.wholeRadioText))) {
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
