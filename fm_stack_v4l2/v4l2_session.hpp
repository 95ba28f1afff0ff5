// One session of the V4L2 stack: the stack's state over an open device, and its threads.
//
// Threads. Entries check their request and change the session's state at once, on the
// caller's thread, and queue the device work; the worker thread does the queued work in the
// order of the requests and sends each answer as a command-status event, so answers come in
// request order. A hardware seek blocks, so it runs on a seek thread of its own (see
// seek_interrupt.hpp for how it is stopped); its answer is queued to the worker. The reader
// thread polls the device for RDS records and a wake descriptor for changes, and delivers
// the records as RDS-data events, a few blocks to an event (rds_batch.hpp). The watchdog
// thread answers a seek that has not ended within the device timeout as failed. Every entry
// may be called from any thread, also from inside the callback: no lock is held while the
// callback runs.
//
// A device that does not answer. A seek stuck in the driver is given up after the timeout:
// answered as failed, and the device's other calls fail at once until the driver lets it go
// (V4l2Device::abandonSeek). stop() waits at most the timeout for the threads and leaves
// behind those still inside the device (bounded_thread.hpp); each holds the session, which
// holds the device, so what they touch lives until they end. Once stop() returns nothing more
// is delivered: it waits for a callback running on another thread, and a thread left behind
// delivers nothing.
#pragma once

#include <fms_api.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "bounded_thread.hpp"
#include "stack_query.hpp"
#include "stack_stream.hpp"
#include "v4l2_device.hpp"

namespace fmv4l2 {

class V4l2Session : public std::enable_shared_from_this<V4l2Session> {
  public:
    // timeout: how long a device call may take before the stack gives up on it.
    V4l2Session(std::shared_ptr<V4l2Device> device, FmStackCallback callback,
                std::chrono::milliseconds timeout);
    ~V4l2Session();
    V4l2Session(const V4l2Session &) = delete;
    V4l2Session &operator=(const V4l2Session &) = delete;

    // Starts the worker, the reader and the watchdog; false when the wake descriptor cannot be
    // made.
    bool start();
    // Ends the session's threads, waiting at most the timeout for each (see above); any
    // thread may call it, also from inside the callback.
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
    // V4L2 has no audio routing (the sound system routes the device's audio), no stereo blend
    // control, and its receivers make no alternative-frequency jumps: refused, unanswered.
    uint32_t setAudioPath(uint32_t) { return FMS_FAILED; }
    uint32_t setStereoBlend(uint32_t) { return FMS_FAILED; }
    uint32_t setAf(uint32_t) { return FMS_FAILED; }
    uint32_t setPauseDuration(uint32_t) { return FMS_FAILED; }
    uint32_t setPauseLevel(uint32_t) { return FMS_FAILED; }
    // The device hands over RDS and RBDS alike (the difference is the decoder's), and its
    // audio is on while it is open: accepted without effect, unanswered.
    uint32_t setRdsRbds(uint32_t) { return FMS_SUCCESSED; }
    uint32_t audioEnable() { return FMS_SUCCESSED; }
    // StereoBlend and AfFrequency are refused: the device reports neither.
    using Query = fmstack::Query;
    uint32_t query(Query which);

  private:
    using Job = std::function<void()>;
    using Clock = std::chrono::steady_clock;

    // With mutex_ held.
    void post(Job job);
    fmstack::BandLimits band() const;
    void cancelSeek();
    bool rdsWanted() const;
    void wakeReader();

    // Any thread, without mutex_: calls the callback unless the session stops; ready, checked
    // under the lock, may refuse the delivery too.
    void deliver(const void *event, const std::function<bool()> &ready = nullptr);
    // Worker thread (and stop()).
    void run();
    void answer(uint8_t command, uint8_t status, uint32_t value);
    void endSeekThread();
    // Tunes the device; on success records the frequency and drops older RDS records.
    // Returns 0 or the errno.
    int settleOn(uint32_t kHz);
    // Seek thread.
    void runSeek(uint64_t generation, bool upward, fmstack::BandLimits limits, uint32_t level,
                 uint32_t from);
    bool seekCurrent(uint64_t generation) const { return generation == seekGeneration_.load(); }
    // Watchdog thread.
    void watchSeeks();
    // Reader thread.
    void readRds();
    void drainRecords();
    void endRds(const char *why);

    const std::shared_ptr<V4l2Device> device_;
    const FmStackCallback callback_;
    const std::chrono::milliseconds timeout_;
    const std::optional<ControlRange> muteControl_;
    const std::optional<ControlRange> volumeControl_;
    const std::optional<ControlRange> deemphasisControl_;
    int wakeFd_ = -1;

    std::mutex mutex_;
    std::condition_variable wake_;
    // Guarded by mutex_: everything from here to the next comment.
    bool stopping_ = false;
    bool enabled_ = false;
    uint32_t band_ = 0;
    uint32_t frequency_ = fmstack::kBand0.low;
    uint32_t muteCode_ = 0;
    uint16_t volume_ = 0;
    uint32_t deemphasis_ = 0;
    uint32_t searchLevel_;
    uint32_t monoStereo_ = 0;
    bool rdsOn_ = false;
    bool rdsEnded_ = false;        // the device's RDS side is gone: no more reading
    bool seeking_ = false;         // a seek accepted and not yet answered or cancelled
    uint64_t tuneGeneration_ = 0;  // counts frequency changes: older RDS records are dropped
    // The running seek's bound, for the watchdog: the seek of that generation not answered
    // by then is given up.
    std::optional<Clock::time_point> seekDeadline_;
    uint64_t seekDeadlineGeneration_ = 0;
    size_t deliveries_ = 0;  // callbacks in progress
    std::deque<Job> jobs_;
    // Changed under mutex_, read without it by the seek thread: a seek's result counts only
    // while this is its own; every stop, replacement and the session's end moves it on.
    std::atomic<uint64_t> seekGeneration_{0};
    // The seek thread and its bound, the worker's alone: started and ended by it, left behind
    // when it outlives the bound; it reads the device and queues its answer.
    BoundedThread seekThread_;
    Clock::time_point seekThreadDeadline_{};
    // Guarded by mutex_: the reader is delivering a chunk it checked against the frequency.
    // A retune waits for that chunk before its answer goes out, unless the session stops.
    bool delivering_ = false;
    BoundedThread worker_;
    BoundedThread reader_;
    BoundedThread watchdog_;
};

}  // namespace fmv4l2
