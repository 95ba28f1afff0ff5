// The radio as fmradio uses it: tavrin opens selvor's session, selvor drives the stack, and
// this class turns their exports and tavrin's callback into blocking steps (tune, seek, wait
// for the PS) and a snapshot of what is decoded.
//
// Threads: the methods are for one client thread; tavrin's callback runs on its pump thread
// and only updates the guarded fields below.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "options.hpp"
#include "station_details.hpp"

namespace fmradio {

// What tavrin has decoded, read through its getters.
struct StationSnapshot {
    uint32_t frequencyKHz = 0;
    bool hasRds = false;  // RDS groups arrived since the last frequency change
    uint32_t pi = 0;
    std::string ps;
    // The radiotext that tavrin announced complete for this frequency; when none was, what
    // has arrived of the current one, with radioTextPartial set.
    std::string radioText;
    bool radioTextPartial = false;
    int pty = 0;
    bool tp = false;
    bool ta = false;
    bool music = false;
    int di[4] = {0, 0, 0, 0};
    bool seen4A = false, seen8A = false, seen14A = false;
    bool hasClock = false;
    std::string clockTime;   // ISO 8601
    StationDetails details;  // what the full decoder adds
};

// What the callback reported, in order, for listen.
struct RadioEvent {
    enum Kind { Frequency, PsComplete, RadioTextComplete, ClockTime } kind;
    uint32_t frequencyKHz = 0;
    int reason = 0;
    std::string text;  // the PS or radiotext at that moment, or the clock time
};

struct FrequencyChange {
    uint32_t frequencyKHz;
    int reason;  // selvor.h: 0 tuned, 1 seek ended, 2 seek at band limit, 4 stack report
};

class Radio {
  public:
    // Sets up the simulated stack's environment (stations, speed), debug output, opens the
    // session and powers the receiver on in the combined band 76-108 MHz. nullptr with
    // *error on failure.
    static std::unique_ptr<Radio> open(const Options &options, std::string *error);
    ~Radio();
    Radio(const Radio &) = delete;
    Radio &operator=(const Radio &) = delete;

    // Tunes and waits for the change to be reported. False with *error when selvor refuses
    // the tune or no change is reported in time (a tune the stack failed is not reported).
    bool tune(uint32_t kHz, std::string *error);
    // Seeks and waits until it ends. nullopt with *error when selvor refuses the seek (a
    // refused seek fails at once) or the end is not reported in time.
    std::optional<FrequencyChange> seek(bool up, std::string *error);
    // Starts a seek without waiting (the live view); FMSeek's result.
    uint32_t startSeek(bool up);
    // Waits for the first complete PS since the last frequency change; false when none
    // comes, or when no RDS arrives at all within a shorter time.
    bool waitForPs(std::chrono::milliseconds timeout);
    // Waits for a complete radiotext since the last frequency change; false when none came.
    bool waitForRadioText(std::chrono::milliseconds timeout);

    uint32_t signal();
    uint32_t searchLevel();
    uint32_t volume();
    void setVolume(uint32_t percent);
    bool muted() const { return muted_; }
    void setMuted(bool muted);

    StationSnapshot snapshot();
    // Takes the events reported since the last call.
    std::vector<RadioEvent> takeEvents();
    // Waits at most timeout for an event.
    void waitForEvent(std::chrono::milliseconds timeout);
    // Frequency changes reported so far (a counter).
    uint64_t frequencyGeneration();

  private:
    Radio() = default;
    static void onRdsCallback(int32_t code);
    void onCallback(int32_t code);
    bool waitFrequencyChange(uint64_t after, std::chrono::milliseconds timeout,
                             FrequencyChange *out);

    void *handle_ = nullptr;
    bool muted_ = false;
    bool rbds_ = false;  // --rbds

    std::mutex mutex_;
    std::condition_variable changed_;
    // Guarded by mutex_:
    uint64_t frequencyGeneration_ = 0;
    FrequencyChange lastChange_{0, 0};
    bool psComplete_ = false;
    std::string completePs_;
    std::string lastRadioText_;
    std::vector<RadioEvent> events_;
};

}  // namespace fmradio
