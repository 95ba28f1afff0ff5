#include "listen.hpp"

#include <cstdio>

#include "group_output.hpp"
#include "interrupt.hpp"
#include "output.hpp"
#include "rds_text.hpp"

namespace fmradio {
namespace {

// The full view has no callback of its own: a version B station is only seen by polling.
constexpr auto kPollInterval = std::chrono::milliseconds(100);

}  // namespace

void ChangeTracker::onSnapshot(const StationSnapshot &s, double seconds) {
    if (!s.hasRds) {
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

int runListen(const Options &options) {
    catchInterrupts();
    std::string error;
    auto radio = Radio::open(options, &error);
    if (!radio) {
        std::fprintf(stderr, "fmradio: %s\n", error.c_str());
        return kExitFailure;
    }
    // --groups, --log: the groups as delivered, from before the tune on.
    std::unique_ptr<GroupOutput> groupOutput;
    if (options.groups || !options.logFile.empty()) {
        groupOutput = GroupOutput::start(options, *options.frequencyKHz,
                                         std::chrono::steady_clock::now(), &error);
        if (!groupOutput) {
            std::fprintf(stderr, "fmradio: %s\n", error.c_str());
            return kExitFailure;
        }
    }
    if (!radio->tune(*options.frequencyKHz, &error)) {
        std::fprintf(stderr, "fmradio: %s\n", error.c_str());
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
    const std::string where =
        formatMHz(*options.frequencyKHz) + " MHz, signal " + std::to_string(signal);
    if (json) {
        std::printf("%s\n", eventJson("tuned", 0.0, tuned, signal).c_str());
    } else {
        std::printf("%s\n", eventLine("tuned", 0.0, where).c_str());
    }
    std::fflush(stdout);
    while (!interrupted() && (!options.seconds || elapsed() < *options.seconds)) {
        radio->waitForSnapshot(kPollInterval);
        const double t = elapsed();
        for (const StationSnapshot &s : radio->takeSnapshots()) tracker.onSnapshot(s, t);
        if (groupOutput && !groupOutput->healthy(&error)) {
            std::fprintf(stderr, "fmradio: %s\n", error.c_str());
            return kExitFailure;
        }
    }
    return kExitSuccess;
}

}  // namespace fmradio
