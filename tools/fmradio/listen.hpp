// fmradio listen FREQ: tune and report every decoded change as it happens.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "options.hpp"
#include "radio.hpp"

namespace fmradio {

// Follows the station through the full view's snapshots, oldest first: each change (PI, PTY,
// TP/TA, M/S, group types, the confirmed PS and radiotext, the clock; country, call letters,
// PTYN, AF list, other networks, open data applications, RadioText Plus) becomes one call of
// emit(event name, seconds since tuning, snapshot, text). A snapshot without RDS (a frequency
// change) starts over.
class ChangeTracker {
  public:
    using Emit = std::function<void(const std::string &, double, const StationSnapshot &,
                                    const std::string &)>;
    explicit ChangeTracker(Emit emit) : emit_(std::move(emit)) {}
    void onSnapshot(const StationSnapshot &s, double seconds);

  private:
    void onDetails(const StationSnapshot &s, double seconds);

    Emit emit_;
    // What was last reported, as it was shown.
    struct Shown {
        bool rds = false;
        std::string pi, pty, traffic, ms, groups, ps, rt, clock;
        std::string country, callLetters, ptyn, af, otherNetworks, rtPlus, openDataApps;
    } shown_;
};

// Feeds tracker until done() says so. It sleeps until tavrin's callback has queued a
// snapshot (a frequency change, a newly confirmed PS, a complete radiotext, a clock time);
// what no callback announces (PI, flags, group types, AF, EON, RT+) is read once a second
// of RDS (kViewRefresh divided by the simulator's --speed, at least kFastestRefresh), and
// only when the full view's change counter has moved. done() is asked at every wake-up: a
// snapshot, a read, an interrupt (interrupt.hpp) and endsAt; it sleeps in between, so that
// a station costs a wake-up a second and one for each change it announces. elapsed() gives
// each event its time, and endsAt (in its seconds; infinity: none) when done() turns true.
void followChanges(Radio &radio, ChangeTracker &tracker, const std::function<double()> &elapsed,
                   const std::function<bool()> &done,
                   double endsAt = std::numeric_limits<double>::infinity());
inline constexpr std::chrono::milliseconds kViewRefresh{1000};
inline constexpr std::chrono::milliseconds kFastestRefresh{50};

// What to tell someone listening where no station is: a frequency off the 100 kHz raster
// (with the two beside it), or a signal below the search level; "" when neither.
std::string tuneHint(uint32_t kHz, uint32_t signal, uint32_t searchLevel);

int runListen(const Options &options);

}  // namespace fmradio
