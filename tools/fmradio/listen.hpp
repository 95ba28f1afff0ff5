// fmradio listen FREQ: tune and report every decoded change as it happens.
#pragma once

#include <functional>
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

int runListen(const Options &options);

}  // namespace fmradio
