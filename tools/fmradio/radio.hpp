// The radio as fmradio uses it: tavrin opens selvor's session, selvor drives the stack, and
// this class turns their exports and tavrin's callback into blocking steps (tune, seek, wait
// for the PS) and snapshots of what the full view has decoded.
//
// Every value shown comes from tavrin's full view (its confirmed name and text, through the
// RDS character table). The handset callback serves as a clock only: the frequency changes,
// and a snapshot taken at each of its other codes whose name, text or clock differs from the
// one last announced, so that a name that changes faster than the client polls (a scrolling
// PS) is still seen, and a station that repeats itself queues nothing; the full view's change
// counter brings
// the rest, version B stations included, which the handset's codes never announce.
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
#include "stack_choice.hpp"
#include "station_details.hpp"

namespace fmradio {

// The receiver's range: the combined band from 76.0 MHz, or band 0 from 87.5 MHz on a receiver
// that refuses 76.0 MHz (a tuner that covers 87.5 to 108 MHz only), up to 108.0 MHz.
inline constexpr uint32_t kLowestKHz = 76000;
inline constexpr uint32_t kBand0BottomKHz = 87500;
inline constexpr uint32_t kTopKHz = 108000;
// Above 87.5 MHz, a receiver's bottom is looked for in channels of this width.
inline constexpr uint32_t kBottomStepKHz = 100;

struct FrequencyChange {
    uint32_t frequencyKHz;
    int reason;  // selvor.h: 0 tuned, 1 seek ended, 2 seek at band limit, 3 seek failed,
                 // 4 stack report
};

class Radio {
  public:
    // Loads the stack the options choose (stack_choice.hpp), sets up the simulated stack's
    // environment (stations, speed), debug output, opens the session and powers the receiver
    // on in the combined band 76-108 MHz. nullptr with *error on failure; *error is empty
    // when the stack has already said why on stderr (the simulator names what is wrong in
    // a station file), so that the reason is given once.
    static std::unique_ptr<Radio> open(const Options &options, std::string *error);
    // The stack in use.
    const StackFile &stack() const { return stackFile_; }
    // How many times faster than the real rate the RDS runs (--speed; 1 on a receiver).
    double rdsSpeed() const { return speed_; }
    ~Radio();
    Radio(const Radio &) = delete;
    Radio &operator=(const Radio &) = delete;

    // Tunes and waits for the change to be reported. False with *error when selvor refuses
    // the tune or no change is reported in time (a tune the stack failed is not reported).
    // *result (may be null) gets FMSetProp's result.
    bool tune(uint32_t kHz, std::string *error, uint32_t *result = nullptr);
    // Seeks and waits until it ends. nullopt with *error when selvor refuses the seek (a
    // refused seek fails at once), the stack answers it as failed (FM_REASON_SEEK_FAILED) or
    // the end is not reported in time.
    std::optional<FrequencyChange> seek(bool up, std::string *error);
    // Starts a seek without waiting (the live view); FMSeek's result.
    uint32_t startSeek(bool up);
    // Tunes to the lowest frequency the receiver takes, 76.0 MHz or else 87.5 MHz (one that
    // refuses 76.0 MHz as outside its band), or else the first 100 kHz channel above that it
    // takes (a software radio on a recording covers a few MHz), and returns it in *bottomKHz.
    // False with *error when a tune fails otherwise, or when the receiver refuses every
    // frequency (the error of 76.0 MHz then).
    bool tuneBottom(uint32_t *bottomKHz, std::string *error);
    // Waits for the station's confirmed PS; false when none comes, or when the station sends
    // no RDS: the stack's status says that no RDS flows (FM_PROP_STATUS), or not one RDS block
    // has arrived within a few group times.
    bool waitForPs(std::chrono::milliseconds timeout);
    // Waits for the station's confirmed radiotext; false when none came.
    bool waitForRadioText(std::chrono::milliseconds timeout);

    uint32_t signal();
    uint32_t searchLevel();
    uint32_t volume();
    void setVolume(uint32_t percent);
    bool muted() const { return muted_; }
    void setMuted(bool muted);

    // The station as the full view holds it now.
    StationSnapshot snapshot();
    // The snapshots taken since the last call, oldest first (at most kMaxQueued: the oldest
    // go first when the client falls behind), and with readView one of now when the full view
    // changed since the last of them. A frequency change adds a snapshot without RDS.
    std::vector<StationSnapshot> takeSnapshots(bool readView = true);
    // Waits at most timeout for a snapshot taken on the pump thread; true when there is one.
    // An interrupt (interrupt.hpp) ends the wait at once; so may a spurious wake-up, after
    // which it is false as well.
    bool waitForSnapshot(std::chrono::milliseconds timeout);
    // Whether the full view changed since the last snapshot (one atomic read, no snapshot).
    bool viewChanged();
    static constexpr size_t kMaxQueued = 256;
    // Frequency changes reported so far (a counter), and the last one reported.
    uint64_t frequencyGeneration();
    FrequencyChange lastFrequencyChange();

  private:
    Radio() = default;
    static void onRdsCallback(int32_t code);
    void onCallback(int32_t code);
    bool waitFrequencyChange(uint64_t after, std::chrono::milliseconds timeout,
                             FrequencyChange *out);
    // With mutex_ held: the full view now; sampleLocked queues it when it changed (true then).
    StationSnapshot readLocked();
    bool sampleLocked();
    // For a callback code: queues the view when the value the code announces differs from
    // the one it last announced (true then).
    bool announceLocked(int32_t code);
    // Whether the stack's status says RDS flows on the tuned station (true when it cannot say).
    bool rdsFlowing();
    void queueLocked(StationSnapshot s);

    // Declared first: the stack stays loaded until the session has closed.
    std::unique_ptr<LoadedStack> loadedStack_;
    StackFile stackFile_;
    void *handle_ = nullptr;
    bool muted_ = false;
    bool rbds_ = false;   // --rbds
    double speed_ = 1.0;  // --speed: the simulated stack's RDS runs that much faster

    std::mutex mutex_;
    std::condition_variable changed_;
    // Guarded by mutex_:
    uint64_t frequencyGeneration_ = 0;
    FrequencyChange lastChange_{0, 0};
    // The full view's change count at the last frequency change: until it moves on, the view
    // still holds the station tuned before (the new station's first group clears it).
    uint32_t changesAtTune_ = 0;
    uint32_t changesSampled_ = 0;  // the change count of the last queued snapshot
    std::vector<StationSnapshot> snapshots_;
    // The values last queued for a callback since the frequency change.
    struct Announced {
        std::string ps, radioText, clockTime;
    } announced_;
    // Signalled when a snapshot is queued, and by interrupts: the client's one thread sleeps
    // on it (interruptWakeEvent, kept for the process).
    void *wake_ = nullptr;
};

}  // namespace fmradio
