// fmradio listen FREQ: tune and report every decoded change as it happens.
#pragma once

#include <functional>
#include <string>

#include "options.hpp"
#include "radio.hpp"

namespace fmradio {

// Follows the station: each change (PS, radiotext, clock time, PI, PTY, TP/TA, M/S, group
// types; country, call letters, PTYN, AF list, other networks, RadioText Plus) becomes one
// call of emit(event name, seconds since tuning, snapshot, text).
class ChangeTracker {
  public:
    using Emit = std::function<void(const std::string &, double, const StationSnapshot &,
                                    const std::string &)>;
    explicit ChangeTracker(Emit emit) : emit_(std::move(emit)) {}
    void onEvents(const std::vector<RadioEvent> &events, double seconds, Radio &radio);
    void onSnapshot(const StationSnapshot &s, double seconds);

  private:
    void onEvent(const RadioEvent &e, double seconds, Radio &radio);
    void onDetails(const StationSnapshot &s, double seconds);
    // The snapshot with the PS and radiotext that were last announced, so that every line
    // carries the names of the events it follows, not what tavrin holds by now.
    StationSnapshot shown(StationSnapshot s) const;

    Emit emit_;
    // Radiotext and clock time that came before the first whole PS cycle: shown after it,
    // once PI and the flags are the station's own.
    std::vector<RadioEvent> deferred_;
    bool haveRds_ = false;
    std::string ps_, rt_, clock_, groups_;
    uint32_t pi_ = 0;
    int pty_ = -1;
    int traffic_ = -1;
    int music_ = -1;
    // The full decoder's data as last reported, for people (output.hpp).
    struct Shown {
        std::string country, callLetters, ptyn, af, otherNetworks, rtPlus;
    } details_;
};

int runListen(const Options &options);

}  // namespace fmradio
