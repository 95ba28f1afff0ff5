/*
 * Turns decoded radio events and polled snapshots into one printed line per change. runListen
 * tunes, then loops: it waits, hands the queued events to ChangeTracker and after them the current
 * snapshot. The tracker remembers the value it last announced for each field and emits on a
 * difference, so repeated data stays quiet. Events that come before RDS is established wait in
 * deferred_ and are replayed after a new PS name; a frequency change resets this state for the
 * next station.
 */
#include "listen.hpp"

#include <cstdio>

#include "interrupt.hpp"
#include "output.hpp"
#include "rds_text.hpp"

namespace fmradio {
namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(250);

}  // namespace

void ChangeTracker::onEvents(const std::vector<RadioEvent> &events, double seconds, Radio &radio) {
    for (const RadioEvent &e : events) onEvent(e, seconds, radio);
}

void ChangeTracker::onEvent(const RadioEvent &e, double seconds, Radio &radio) {
    // The -1 marks match no real value and haveRds_ = false forces a PI report, so the next
    // station's data is announced even where it equals the last station's. Events still deferred
    // belong to the old frequency and are dropped.
    if (e.kind == RadioEvent::Frequency) {
        haveRds_ = false;
        deferred_.clear();
        ps_.clear();
        rt_.clear();
        groups_.clear();
        pty_ = traffic_ = music_ = -1;
        details_ = {};
        return;
    }
    if (!haveRds_ && e.kind != RadioEvent::PsComplete) {
        deferred_.push_back(e);
        return;
    }
    const StationSnapshot s = radio.snapshot();
    if (e.kind == RadioEvent::PsComplete) {
        if (e.text == ps_) return;
        ps_ = e.text;            // the name that fired this event, even when later ones are queued
        // Has to run before the replay below: it sets haveRds_, without which the waiting events
        // would be deferred again.
        onSnapshot(s, seconds);  // PI and flags are now the station's own
        emit_("ps", seconds, shown(s), e.text);
        // onEvent may push to deferred_ while this loop runs, so the list is swapped out first and
        // the loop walks a vector that nobody changes.
        std::vector<RadioEvent> waiting;
        waiting.swap(deferred_);
        for (const RadioEvent &d : waiting) onEvent(d, seconds, radio);
    } else if (e.kind == RadioEvent::RadioTextComplete && e.text != rt_) {
        rt_ = e.text;
        emit_("rt", seconds, shown(s), e.text);
    } else if (e.kind == RadioEvent::ClockTime && e.text != clock_) {
        clock_ = e.text;
        StationSnapshot withClock = shown(s);
        withClock.hasClock = true;
        withClock.clockTime = e.text;
        emit_("clock", seconds, withClock, e.text);
    }
}

StationSnapshot ChangeTracker::shown(StationSnapshot s) const {
    s.ps = ps_;
    s.radioText = rt_;
    s.radioTextPartial = false;
    return s;
}

// Reached from the polling loop and from onEvent. Each field is stored as it is emitted, so a
// second call with the same data prints nothing.
void ChangeTracker::onSnapshot(const StationSnapshot &snapshot, double seconds) {
    if (!snapshot.hasRds) return;
    const StationSnapshot s = shown(snapshot);
    if (!haveRds_ || s.pi != pi_) {
        haveRds_ = true;
        pi_ = s.pi;
        emit_("pi", seconds, s, formatPi(s.pi));
    }
    if (s.pty != pty_) {
        pty_ = s.pty;
        emit_("pty", seconds, s, ptyShown(s));
    }
    // The two flags are compared as one combined state: if TP and TA change together, one event
    // comes out, not two.
    const Traffic traffic = trafficOf(s.tp, s.ta);
    if (static_cast<int>(traffic) != traffic_) {
        traffic_ = static_cast<int>(traffic);
        emit_("traffic", seconds, s, trafficText(traffic));
    }
    if (static_cast<int>(s.music) != music_) {
        music_ = s.music;
        emit_("ms", seconds, s, s.music ? "music" : "speech");
    }
    const std::string groups = groupsSeen(s);
    if (groups != groups_ && !groups.empty()) {
        groups_ = groups;
        emit_("groups", seconds, s, groups);
    }
    onDetails(s, seconds);
}

void ChangeTracker::onDetails(const StationSnapshot &s, double seconds) {
    const StationDetails &d = s.details;
    // Each is reported when it first arrives and when it changes; an item that is gone again
    // (a list emptied by the station) is not an event of its own.
    struct Item {
        const char *event;
        std::string *last;
        std::string now;
    };
    const Item items[] = {
        {"country", &details_.country, countryShown(d)},
        {"call_letters", &details_.callLetters, d.callLetters},
        {"ptyn", &details_.ptyn, d.ptyn},
        {"af", &details_.af, frequencyList(d.afKHz)},
        {"eon", &details_.otherNetworks, otherNetworksShown(d)},
        {"rt_plus", &details_.rtPlus, rtPlusShown(d)},
    };
    for (const Item &item : items) {
        // An empty value leaves *last alone. A list that goes from "A B" to empty and back to "A
        // B" is therefore reported once, while "A B" to "A C" is reported again.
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
    // The dereference relies on parseOptions, which refuses listen without a frequency.
    if (!radio->tune(*options.frequencyKHz, &error)) {
        std::fprintf(stderr, "fmradio: %s\n", error.c_str());
        return kExitFailure;
    }
    // Taken after the tune has succeeded, so neither the printed times nor the --seconds limit
    // include opening and tuning.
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
        // A piped stdout is block-buffered; without the flush a reader would get the changes late
        // and in bunches.
        std::fflush(stdout);
    });
    StationSnapshot tuned = radio->snapshot();
    // Makes eventJson leave out the RDS fields, so the "tuned" line carries frequency and signal
    // alone.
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
    radio->takeEvents();  // the tune itself
    while (!interrupted() && (!options.seconds || elapsed() < *options.seconds)) {
        radio->waitForEvent(kPollInterval);
        const double t = elapsed();
        // Events go first: a frequency change must reset the tracker, and a new PS must be stored,
        // before the snapshot is compared. The snapshot then catches changes that no event
        // announced.
        tracker.onEvents(radio->takeEvents(), t, *radio);
        tracker.onSnapshot(radio->snapshot(), t);
    }
    return kExitSuccess;
}

}  // namespace fmradio
