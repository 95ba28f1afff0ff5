/*
 * Tunes to a station and prints what its RDS tells as events, until the time is up, an interrupt
 * comes or output fails. followChanges sleeps between wake-ups, takes the radio's snapshots and
 * feeds them to a ChangeTracker, which compares the text of each value with the one last reported
 * and emits the differences. runListen sets this up in order: interrupts, radio, group output,
 * tune, then the loop. Events go to stdout and the tuning hint to stderr, so that JSON output
 * stays parseable.
 */
#include "listen.hpp"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "errors.hpp"
#include "group_output.hpp"
#include "interrupt.hpp"
#include "output.hpp"
#include "rds_text.hpp"

namespace fmradio {
void ChangeTracker::onSnapshot(const StationSnapshot &s, double seconds) {
    if (!s.hasRds) {
        // Forgetting what was shown lets the next station report its values anew, even those equal
        // to the last one's.
        shown_ = {};  // another station, or none yet
        return;
    }
    shown_.rds = true;
    // Each is reported when it first arrives and when it changes; a value that is gone again
    // (a list emptied by the station) is not an event of its own.
    const auto traffic = trafficOf(s);
    struct Item {
        const char *event;
        std::string *last;
        std::string now;
    };
    // An empty text means nothing to report and leaves the stored one alone: a PS that goes from
    // "RADIO" to empty and back to "RADIO" is one event. A partial radiotext is passed as empty,
    // so fragments are not shown. The order here is that of the events within a snapshot.
    const Item items[] = {
        {"pi", &shown_.pi, formatPi(s.pi)},
        {"pty", &shown_.pty, ptyShown(s)},
        {"traffic", &shown_.traffic, traffic ? trafficText(*traffic) : ""},
        {"ms", &shown_.ms, s.music ? (*s.music ? "music" : "speech") : ""},
        {"groups", &shown_.groups, groupsSeen(s)},
        {"ps", &shown_.ps, s.ps},
        {"rt", &shown_.rt, s.radioTextPartial ? "" : s.radioText},
        {"clock", &shown_.clock, s.clockTime},
    };
    for (const Item &item : items) {
        if (item.now.empty() || item.now == *item.last) continue;
        *item.last = item.now;
        emit_(item.event, seconds, s, item.now);
    }
    onDetails(s, seconds);
}

// Follows onSnapshot's rule and shares shown_ with it, so a snapshot without RDS clears these
// values too.
void ChangeTracker::onDetails(const StationSnapshot &s, double seconds) {
    const StationDetails &d = s.details;
    struct Item {
        const char *event;
        std::string *last;
        std::string now;
    };
    const Item items[] = {
        {"country", &shown_.country, countryShown(d)},
        {"call_letters", &shown_.callLetters, d.callLetters},
        {"ptyn", &shown_.ptyn, d.ptyn},
        {"af", &shown_.af, afShown(d)},
        {"eon", &shown_.otherNetworks, otherNetworksShown(d, s.frequencyKHz)},
        {"oda", &shown_.openDataApps, openDataAppsShown(d)},
        {"rt_plus", &shown_.rtPlus, rtPlusShown(d)},
    };
    for (const Item &item : items) {
        if (item.now.empty() || item.now == *item.last) continue;
        *item.last = item.now;
        emit_(item.event, seconds, s, item.now);
    }
}

// Each turn decides whether a view read is due, feeds the snapshots taken, then sleeps. The beat
// follows the simulator: at speed 4 it is 250 ms; at speed 40 it would be 25 ms and is held at 50.
void followChanges(Radio &radio, ChangeTracker &tracker, const std::function<double()> &elapsed,
                   const std::function<bool()> &done, double endsAt) {
    using Clock = std::chrono::steady_clock;
    // A second of RDS: a value that stands for less (an AF list still being collected) is
    // still seen when the simulator runs faster.
    const auto refresh = std::max(
        kFastestRefresh, std::chrono::milliseconds(static_cast<int64_t>(
                             static_cast<double>(kViewRefresh.count()) / radio.rdsSpeed())));
    // Casts cut durations to whole milliseconds; the added one keeps a wake-up from falling just
    // before its moment and the loop from spinning.
    constexpr auto kRoundUp = std::chrono::milliseconds(1);
    auto nextRead = Clock::now();
    while (!done()) {
        const auto now = Clock::now();
        // The counter moves with every group (the reception quality): the view is read on a
        // slow beat, not at each move, and the callback's snapshots carry the rest at once.
        const bool readView = now >= nextRead && radio.viewChanged();
        // The beat moves on even when the counter has not, so an unchanged view is not asked about
        // again until the next beat.
        if (now >= nextRead) nextRead = now + refresh;
        const auto snapshots = radio.takeSnapshots(readView);
        if (!snapshots.empty()) {
            const double t = elapsed();
            for (const StationSnapshot &s : snapshots) tracker.onSnapshot(s, t);
        }
        auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(nextRead - Clock::now()) +
                    kRoundUp;
        const double left = endsAt - elapsed();
        // Without an end, left is infinite: the branch is skipped, and infinity is not cast to an
        // integer.
        if (left < std::chrono::duration<double>(wait).count())
            wait = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::duration<double>(std::max(0.0, left))) +
                   kRoundUp;
        radio.waitForSnapshot(std::max(kRoundUp, wait));
    }
}

std::string tuneHint(uint32_t kHz, uint32_t signal, uint32_t searchLevel) {
    constexpr uint32_t kRasterKHz = 100;
    // Checked first, whatever the signal: 97150 kHz leaves 50, so below is 97100 and the hint
    // offers 97100 and 97200, written in MHz.
    if (kHz % kRasterKHz != 0) {
        const uint32_t below = kHz - kHz % kRasterKHz;
        return formatMHz(kHz) + " MHz is off the 100 kHz raster that stations use: try " +
               formatMHz(below) + " or " + formatMHz(below + kRasterKHz) + " MHz";
    }
    if (searchLevel > 0 && signal < searchLevel)
        return "no station at " + formatMHz(kHz) + " MHz (signal " + std::to_string(signal) +
               ", below the search level " + std::to_string(searchLevel) +
               "): fmradio scan lists the stations";
    return "";
}

int runListen(const Options &options) {
    catchInterrupts();
    std::string error;
    auto radio = Radio::open(options, &error);
    if (!radio) {
        reportError(error);
        return kExitFailure;
    }
    // --groups, --log: the groups as delivered, from before the tune on.
    std::unique_ptr<GroupOutput> groupOutput;
    // Declared after radio, groupOutput is destroyed before it on each return, so the tap
    // unregisters while radio still exists. Group times count from before the tune, the other
    // events' from start below.
    if (options.groups || !options.logFile.empty()) {
        groupOutput = GroupOutput::start(options, *options.frequencyKHz,
                                         std::chrono::steady_clock::now(), &error);
        if (!groupOutput) {
            std::fprintf(stderr, "fmradio: %s\n", error.c_str());
            return kExitFailure;
        }
    }
    if (!radio->tune(*options.frequencyKHz, &error)) {
        reportError(error);
        return kExitFailure;
    }
    const auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    const bool json = options.json;
    ChangeTracker tracker([json](const std::string &event, double t, const StationSnapshot &s,
                                 const std::string &text) {
        if (json) {
            std::printf("%s\n", eventJson(event, t, s).c_str());
        } else {
            std::printf("%s\n", eventLine(event, t, text).c_str());
        }
        std::fflush(stdout);
    });
    StationSnapshot tuned = radio->snapshot();
    tuned.hasRds = false;
    const uint32_t signal = radio->signal();
    const std::string where = formatMHz(*options.frequencyKHz) + " MHz, signal " +
                              std::to_string(signal) + ", on " + describeStack(radio->stack());
    if (json) {
        auto j = nlohmann::json::parse(eventJson("tuned", 0.0, tuned, signal));
        j["stack"] = {{"kind", stackKindName(radio->stack().kind)}, {"path", radio->stack().path}};
        // The replace handler puts U+FFFD for bytes that are not UTF-8, which a path may hold; the
        // default one would throw.
        std::printf("%s\n",
                    j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
    } else {
        std::printf("%s\n", eventLine("tuned", 0.0, where).c_str());
    }
    std::fflush(stdout);
    const std::string hint = tuneHint(*options.frequencyKHz, signal, radio->searchLevel());
    if (!hint.empty()) std::fprintf(stderr, "fmradio: %s\n", hint.c_str());
    // Output that cannot be written ends the listen: nobody reads it.
    bool groupsFailed = false;
    followChanges(
        *radio, tracker, elapsed,
        [&] {
            // Asked before the other reasons, so a failed log ends in kExitFailure even if an
            // interrupt comes too. The failure is noticed at the next wake-up, not at the write.
            if (groupOutput && !groupOutput->healthy(&error)) {
                groupsFailed = true;
                return true;
            }
            return interrupted() || std::ferror(stdout) ||
                   (options.seconds && elapsed() >= *options.seconds);
        },
        options.seconds.value_or(std::numeric_limits<double>::infinity()));
    if (groupsFailed) {
        std::fprintf(stderr, "fmradio: %s\n", error.c_str());
        return kExitFailure;
    }
    return finishOutput();
}

}  // namespace fmradio
