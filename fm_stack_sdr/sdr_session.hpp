// One session of the software-radio stack: the stack's state over a source, a signal chain and
// a sound sink, and its two threads.
//
// Threads. Entries check their request and change the session's state at once, on the
// caller's thread, and queue their answer; the worker thread sends the answers as
// command-status events in the order of the requests. The radio thread reads the source, has
// the chain demodulate it at the frequency the state names (an offset within a recording's
// band, or the tuner's centre moved), and delivers RDS blocks as RDS-data events, a few to an
// event (rds_batch.hpp), and the sound to the sink; a seek runs on it too, step by step, and
// queues its answer to the worker. Every entry may be called from any thread, also from inside
// the callback: no lock is held while the callback runs.
//
// Bounds. Every read of the source waits a bounded time, and stop() interrupts the source, so
// the radio thread ends promptly even on a source that has stopped sending. Once stop()
// returns nothing more is delivered: it waits for a callback running on another thread.
#pragma once

#include <fms_api.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "audio_sink.hpp"
#include "iq_source.hpp"
#include "signal_chain.hpp"
#include "stack_query.hpp"
#include "stack_stream.hpp"

namespace fmsdr {

class SdrSession : public std::enable_shared_from_this<SdrSession> {
  public:
    // sink may be null (no sound). The session drives chain alone.
    SdrSession(std::shared_ptr<IqSource> source, std::shared_ptr<AudioSink> sink,
               std::unique_ptr<SignalChain> chain, FmStackCallback callback);
    ~SdrSession();
    SdrSession(const SdrSession &) = delete;
    SdrSession &operator=(const SdrSession &) = delete;

    // Starts the worker and the radio thread.
    void start();
    // Ends both threads (see above); any thread may call it, also from inside the callback.
    void stop();

    uint32_t enable();
    uint32_t disable();
    uint32_t mute(uint32_t mode);
    uint32_t setBand(uint8_t band);
    uint32_t setDeemphasis(uint8_t mode);
    uint32_t seek(uint32_t stop, uint32_t upward);
    uint32_t setSearchLevel(uint32_t level);
    uint32_t tune(uint32_t kHz);
    uint32_t setVolume(int16_t level);
    uint32_t setMonoStereo(uint32_t mode);
    uint32_t setRds(uint32_t on);
    uint32_t currentStatus(uint32_t status[3]);
    // The sound goes to the one sink of the setting, the chain has no stereo blend and the
    // stack makes no alternative-frequency jumps: refused, unanswered.
    uint32_t setAudioPath(uint32_t) { return FMS_FAILED; }
    uint32_t setStereoBlend(uint32_t) { return FMS_FAILED; }
    uint32_t setAf(uint32_t) { return FMS_FAILED; }
    uint32_t setPauseDuration(uint32_t) { return FMS_FAILED; }
    uint32_t setPauseLevel(uint32_t) { return FMS_FAILED; }
    // The chain hands over RDS and RBDS alike, and the sound is on while the receiver is:
    // accepted without effect, unanswered.
    uint32_t setRdsRbds(uint32_t) { return FMS_SUCCESSED; }
    uint32_t audioEnable() { return FMS_SUCCESSED; }
    // StereoBlend and AfFrequency are refused: the chain reports neither.
    using Query = fmstack::Query;
    uint32_t query(Query which);

  private:
    using Job = std::function<void()>;
    using Clock = std::chrono::steady_clock;
    struct SeekRun;

    // With mutex_ held.
    void post(Job job);
    // The stack band cut to what the source covers; empty (low above high) when it covers
    // none of it.
    fmstack::BandLimits band() const;
    void cancelSeek();
    bool rdsWanted() const;

    // Any thread, without mutex_: calls the callback unless the session stops; ready, checked
    // under the lock, may refuse the delivery too.
    void deliver(const void *event, const std::function<bool()> &ready = nullptr);
    void answer(uint8_t command, uint8_t status, uint32_t value);
    // Worker thread.
    void runJobs();
    // Radio thread.
    void runRadio();
    void applyFrequency(uint32_t kHz);
    void stepSeek(SeekRun &run, size_t samples);
    void endSeek(SeekRun &run, uint8_t status, uint32_t kHz);
    void sourceFailed(const std::string &why);

    const std::shared_ptr<IqSource> source_;
    const std::shared_ptr<AudioSink> sink_;
    const std::unique_ptr<SignalChain> chain_;  // the radio thread's
    const FmStackCallback callback_;

    std::mutex mutex_;
    std::condition_variable wake_;
    // Guarded by mutex_: everything from here to the threads.
    bool stopping_ = false;
    bool enabled_ = false;
    uint32_t band_ = 0;
    uint32_t frequency_;
    uint32_t muteCode_ = 0;
    uint16_t volume_ = 0xFFFF;
    uint32_t deemphasis_;
    uint32_t searchLevel_;
    uint32_t monoStereo_ = 0;
    bool rdsOn_ = false;
    bool sourceEnded_ = false;     // the source failed: no more samples
    bool seeking_ = false;         // a seek accepted and not yet answered or cancelled
    uint64_t seekGeneration_ = 0;  // moves on with each seek, stop and cancel
    bool seekUpward_ = true;
    uint32_t seekAt_ = 0;          // the frequency the running seek has reached
    uint64_t tuneGeneration_ = 0;  // counts frequency changes: older RDS is dropped
    // The chain's readings after the last samples, and the frequency change they belong to.
    uint32_t strength_ = 0;
    bool pilot_ = false;
    bool rdsSync_ = false;
    bool stereo_ = false;
    uint64_t measuredGeneration_ = 0;
    bool delivering_ = false;  // the radio thread is delivering a chunk it checked
    size_t deliveries_ = 0;    // callbacks in progress
    std::deque<Job> jobs_;

    std::thread worker_;
    std::thread radio_;
};

}  // namespace fmsdr
