#include "v4l2_session.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <rds_batch.hpp>
#include <vector>

#include "rds_records.hpp"
#include "read_backoff.hpp"
#include "seek_interrupt.hpp"

namespace fmv4l2 {
namespace {

// This stack's signal scale is percent of the device's 0 to 65535; a seek goes on past a
// station weaker than the search level.
constexpr uint32_t kMaxLevel = 100;
constexpr uint32_t kDefaultSearchLevel = 30;
// A stop sends the signal again at this pace until the seek thread has returned: a signal that
// arrives before the thread enters the ioctl is lost.
constexpr auto kInterruptRepeat = std::chrono::milliseconds(5);
// A stopped seek settles on the raster of this step.
constexpr uint32_t kRasterKHz = 100;
constexpr uint16_t kMaxLevelWord = 0xFFFF;
// Records taken by one read: a chunk of at most 192 bytes.
constexpr size_t kRecordsPerRead = 64;
// Records of the old station left in the device's buffer after a retune are read away; this
// bounds the reads, since a device keeps receiving meanwhile.
constexpr int kDrainReadsMax = 64;
// A seek interrupted by a signal that was no stop is tried again this often, then failed.
constexpr int kStrayInterruptsMax = 3;
constexpr const char *kDiagnosticPrefix = "FMS_API (V4L2): ";

// Callbacks in progress on this thread: a stop from inside one does not wait for itself.
thread_local size_t tDeliveries = 0;

uint8_t statusOf(int error) {
    return error == 0 ? FMS_SUCCESSED : FMS_FAILED;
}

// Rounds to the nearest step and then clamps: 98140 becomes 98100 and 98150 becomes 98200. The
// clamp comes last, so a band limit off the raster is returned as it is.
uint32_t onRaster(uint32_t kHz, fmstack::BandLimits limits) {
    const uint32_t rounded = (kHz + kRasterKHz / 2) / kRasterKHz * kRasterKHz;
    return std::clamp(rounded, limits.low, limits.high);
}

// Milliseconds for poll() until deadline, rounded up; -1 for none.
int pollTimeout(std::optional<std::chrono::steady_clock::time_point> deadline) {
    if (!deadline) return -1;
    const auto left = *deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return 0;
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

std::optional<std::chrono::steady_clock::time_point> earliest(
    std::optional<std::chrono::steady_clock::time_point> a,
    std::optional<std::chrono::steady_clock::time_point> b) {
    if (!a) return b;
    if (!b) return a;
    return std::min(*a, *b);
}

}  // namespace

V4l2Session::V4l2Session(std::shared_ptr<V4l2Device> device, FmStackCallback callback,
                         std::chrono::milliseconds timeout)
    : device_(std::move(device)),
      callback_(callback),
      timeout_(timeout),
      muteControl_(device_->control(V4L2_CID_AUDIO_MUTE)),
      volumeControl_(device_->control(V4L2_CID_AUDIO_VOLUME)),
      deemphasisControl_(device_->control(V4L2_CID_TUNE_DEEMPHASIS)),
      searchLevel_(kDefaultSearchLevel),
      rdsEnded_(!device_->hasRds()) {}

// Both threads hold a reference, so neither loop is still running here. stop() is still needed,
// because destroying a std::thread that is joinable ends the process. The descriptor is closed
// last, since stop() writes to it.
V4l2Session::~V4l2Session() {
    stop();
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

bool V4l2Session::start() {
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0) return false;
    // The threads keep the session alive while they run, should it be stopped from inside
    // the callback on one of them, or should one be left behind in the device.
    worker_ = BoundedThread([self = shared_from_this()] { self->run(); });
    reader_ = BoundedThread([self = shared_from_this()] { self->readRds(); });
    watchdog_ = BoundedThread([self = shared_from_this()] { self->watchSeeks(); });
    return true;
}

void V4l2Session::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        jobs_.clear();      // answers still pending are dropped
        ++seekGeneration_;  // a seek running ends unanswered
    }
    wake_.notify_all();
    if (wakeFd_ >= 0) wakeReader();
    const Clock::time_point deadline = Clock::now() + timeout_;
    for (BoundedThread *t : {&worker_, &reader_, &watchdog_}) {
        if (!t->joinable()) continue;
        if (t->isCurrent()) {
            t->detach();  // stopped from the callback: the loop ends when it returns
        } else {
            t->joinBy(deadline);  // or left inside the device, to end on its own
        }
    }
    // A callback running on another thread (of a thread left behind, say) has begun before
    // the stop; nothing is delivered once it has returned.
    std::unique_lock<std::mutex> lock(mutex_);
    wake_.wait(lock, [&] { return deliveries_ <= tDeliveries; });
}

// --- with mutex_ held ----------------------------------------------------------------------

void V4l2Session::post(Job job) {
    // Once the session is stopping, a job is dropped silently and no answer follows.
    if (stopping_) return;
    jobs_.push_back(std::move(job));
    wake_.notify_all();
}

// The overlap of the chosen band and the tuner's range: a band of 87500 to 108000 on a tuner that
// starts at 88000 gives 88000 to 108000. Without any overlap low exceeds high, which setBand()
// tests for.
fmstack::BandLimits V4l2Session::band() const {
    const fmstack::BandLimits b = fmstack::stackBand(band_);
    return {std::max(b.low, device_->info().lowKHz), std::min(b.high, device_->info().highKHz)};
}

void V4l2Session::cancelSeek() {
    seeking_ = false;
    ++seekGeneration_;
    wake_.notify_all();  // the watchdog drops the seek's bound
}

bool V4l2Session::rdsWanted() const {
    return enabled_ && rdsOn_ && !seeking_ && !rdsEnded_;
}

void V4l2Session::wakeReader() {
    // The eventfd keeps its count until it is read, so a wake sent while the reader is busy is
    // seen at its next poll.
    const uint64_t one = 1;
    // A full counter already wakes the reader.
    [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

// --- entries ---------------------------------------------------------------------------------

#define FMV4L2_REQUIRE_POWER() \
    if (!enabled_) return FMS_FAILED_FM_NOT_ON

uint32_t V4l2Session::enable() {
    std::lock_guard<std::mutex> lock(mutex_);
    post([this] {
        uint32_t kHz = 0;
        fmstack::BandLimits limits{};
        bool on = false;
        {
            std::lock_guard<std::mutex> l(mutex_);
            on = enabled_;
            limits = band();
        }
        if (on) {
            answer(FMS_CMD_POWER_ON, FMS_FM_ALREADY_ON, 0);  // without the lock: the callback
            return;
        }
        // The device is powered while it is open; power-on tunes it within the band.
        if (device_->frequency(&kHz) != 0 || kHz < limits.low || kHz > limits.high)
            kHz = limits.low;
        if (settleOn(kHz) != 0) {
            answer(FMS_CMD_POWER_ON, FMS_FAILED, 0);
            return;
        }
        {
            std::lock_guard<std::mutex> l(mutex_);
            enabled_ = true;
        }
        wakeReader();
        answer(FMS_CMD_POWER_ON, FMS_SUCCESSED, 0);
    });
    return FMS_PENDING;
}

uint32_t V4l2Session::disable() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Done in the entry and not in the job, so a seek that ends before the job runs no longer
    // reports a result.
    cancelSeek();
    post([this] {
        endSeekThread();
        // Power-off silences the receiver; the device itself powers down when it is closed.
        if (muteControl_) device_->setControl(V4L2_CID_AUDIO_MUTE, 1);
        {
            std::lock_guard<std::mutex> l(mutex_);
            // Cleared by the job, so entries called before it runs are still accepted. As rdsOn_
            // goes too, RDS has to be switched on again after the next power-on.
            enabled_ = false;
            rdsOn_ = false;
        }
        wakeReader();
        answer(FMS_CMD_POWER_OFF, FMS_SUCCESSED, 0);
    });
    return FMS_PENDING;
}

uint32_t V4l2Session::mute(uint32_t mode) {
    std::lock_guard<std::mutex> lock(mutex_);
    FMV4L2_REQUIRE_POWER();
    if (!muteControl_) return FMS_FAILED;
    // The code is kept as it was sent, so a query returns 2 as 2 although the device only knows
    // muted or not.
    muteCode_ = mode;
    post([this, mode] {
        // Code 0 is muted on every handset model, 1 sound on; 2 is taken as sound on, as most
        // handsets send it.
        const int e = device_->setControl(V4L2_CID_AUDIO_MUTE, mode == 0 ? 1 : 0);
        answer(FMS_CMD_SET_MUTE, statusOf(e), mode);
    });
    return FMS_PENDING;
}

uint32_t V4l2Session::setBand(uint8_t band) {
    std::lock_guard<std::mutex> lock(mutex_);
    FMV4L2_REQUIRE_POWER();
    if (band >= fmstack::kBandCount) return FMS_INVALID_PARAMETER;
    // band() works from band_, so the new band is stored first and put back if the device covers
    // none of it.
    const uint32_t previous = band_;
    band_ = band;
    const fmstack::BandLimits limits = this->band();
    if (limits.low > limits.high) {
        band_ = previous;  // the device covers none of it
        return FMS_FAILED;
    }
    cancelSeek();
    // A frequency inside the new band is kept, otherwise the job tunes to the band's low end: with
    // 107900 kHz and a new band of 76000 to 90000, that is 76000.
    const bool retune = frequency_ < limits.low || frequency_ > limits.high;
    post([this, band, retune, low = limits.low] {
        endSeekThread();
        if (retune) settleOn(low);
        answer(FMS_CMD_SET_BAND, FMS_SUCCESSED, band);
    });
    return FMS_PENDING;
}

uint32_t V4l2Session::setDeemphasis(uint8_t mode) {
    std::lock_guard<std::mutex> lock(mutex_);
    FMV4L2_REQUIRE_POWER();
    if (!deemphasisControl_) return FMS_FAILED;
    // The device's own range decides which modes exist, so a mode it cannot take is refused before
    // anything is posted.
    if (mode < deemphasisControl_->minimum || mode > deemphasisControl_->maximum)
        return FMS_INVALID_PARAMETER;
    deemphasis_ = mode;
    post([this, mode] {
        const int e = device_->setControl(V4L2_CID_TUNE_DEEMPHASIS, mode);
        answer(FMS_CMD_SET_DEEMPHASIS_MODE, statusOf(e), mode);
    });
    return FMS_PENDING;
}

uint32_t V4l2Session::seek(uint32_t stop, uint32_t upward) {
    std::lock_guard<std::mutex> lock(mutex_);
    FMV4L2_REQUIRE_POWER();
    if (!device_->hasHardwareSeek()) return FMS_FAILED;
    const fmstack::BandLimits limits = band();
    if (stop != 0) {
        if (!seeking_) return FMS_SUCCESSED;  // nothing to stop
        cancelSeek();
        post([this, limits] {
            endSeekThread();
            uint32_t kHz = 0;
            if (device_->frequency(&kHz) != 0) {
                std::lock_guard<std::mutex> l(mutex_);
                kHz = frequency_;
            }
            kHz = onRaster(kHz, limits);
            settleOn(kHz);
            answer(FMS_CMD_SEEK, FMS_SEEK_STOPPED, kHz);
        });
        return FMS_PENDING;
    }
    cancelSeek();  // a new seek replaces a running one
    seeking_ = true;
    const uint64_t generation = seekGeneration_;
    const uint32_t level = searchLevel_;
    wakeReader();
    post([this, generation, up = upward != 0, limits, level] {
        endSeekThread();
        uint32_t from = 0;
        {
            std::lock_guard<std::mutex> l(mutex_);
            if (!seekCurrent(generation)) return;  // stopped or replaced meanwhile
            from = frequency_;
            seekThreadDeadline_ = Clock::now() + timeout_;
            seekDeadline_ = seekThreadDeadline_;
            seekDeadlineGeneration_ = generation;
        }
        wake_.notify_all();
        // The thread holds the session: it may be left behind in the driver.
        seekThread_ = BoundedThread([self = shared_from_this(), generation, up, limits, level,
                                     from] { self->runSeek(generation, up, limits, level, from); });
    });
    return FMS_PENDING;
}

uint32_t V4l2Session::setSearchLevel(uint32_t level) {
    std::lock_guard<std::mutex> lock(mutex_);
    FMV4L2_REQUIRE_POWER();
    if (level > kMaxLevel) return FMS_INVALID_PARAMETER;
    searchLevel_ = level;
    post([this, level] { answer(FMS_CMD_SET_RSSI_SEARCH_LEVEL, FMS_SUCCESSED, level); });
    return FMS_PENDING;
}

uint32_t V4l2Session::tune(uint32_t kHz) {
    std::lock_guard<std::mutex> lock(mutex_);
    FMV4L2_REQUIRE_POWER();
    const fmstack::BandLimits limits = band();
    if (kHz < limits.low || kHz > limits.high) return FMS_INVALID_PARAMETER;
    cancelSeek();
    post([this, kHz] {
        endSeekThread();
        answer(FMS_CMD_TUNE, statusOf(settleOn(kHz)), kHz);
    });
    return FMS_PENDING;
}

uint32_t V4l2Session::setVolume(int16_t level) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!volumeControl_) return FMS_FAILED;
    // The signed argument is taken as a 16-bit pattern, so -1 is 65535, the full volume.
    volume_ = static_cast<uint16_t>(level);
    post([this, word = volume_] {
        // The 16-bit level over the control's own range.
        const double span = static_cast<double>(volumeControl_->maximum) - volumeControl_->minimum;
        // On a control from 0 to 15 the word 32768 gives 7.5001, which rounds to 8. The span is
        // computed as a double, so a control that uses the full 32-bit range does not overflow.
        const auto value =
            static_cast<int32_t>(volumeControl_->minimum +
                                 std::lround(span * word / static_cast<double>(kMaxLevelWord)));
        answer(FMS_CMD_SET_VOLUME, statusOf(device_->setControl(V4L2_CID_AUDIO_VOLUME, value)),
               word);
    });
    return FMS_PENDING;
}

uint32_t V4l2Session::setMonoStereo(uint32_t mode) {
    std::lock_guard<std::mutex> lock(mutex_);
    FMV4L2_REQUIRE_POWER();
    monoStereo_ = mode;
    post([this, mode] {
        // 0 is stereo where the station sends it, any other value mono.
        answer(FMS_CMD_SET_MOST, statusOf(device_->setMono(mode != 0)), mode);
    });
    return FMS_PENDING;
}

uint32_t V4l2Session::setRds(uint32_t on) {
    std::lock_guard<std::mutex> lock(mutex_);
    FMV4L2_REQUIRE_POWER();
    if (!device_->hasRds()) return FMS_FAILED;
    rdsOn_ = on != 0;
    // While RDS is off the reader polls only the wake descriptor, so it must go round its loop
    // once to add or remove the device.
    wakeReader();
    post([this, on] {
        // Some drivers receive RDS only while this control is set.
        if (device_->control(V4L2_CID_RDS_RECEPTION))
            device_->setControl(V4L2_CID_RDS_RECEPTION, on != 0 ? 1 : 0);
        answer(FMS_CMD_SET_RDS, FMS_SUCCESSED, on);
    });
    return FMS_PENDING;
}

// Answers on the calling thread, without a job or a callback. The caller's array must have room
// for three values.
uint32_t V4l2Session::currentStatus(uint32_t status[3]) {
    if (status == nullptr) return FMS_INVALID_PARAMETER;
    uint32_t flags = 0;
    uint32_t kHz = 0;
    bool readStereo = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (enabled_) flags |= fmstack::kStatusFlagPowered;
        if (rdsOn_) flags |= fmstack::kStatusFlagRds;
        if (seeking_) flags |= fmstack::kStatusFlagSeeking;
        if (rdsWanted()) flags |= fmstack::kStatusFlagRdsSync;
        kHz = frequency_;
        // The tuner is asked only when powered and not seeking, and after the lock is released, so
        // a slow driver does not hold up the other entries. The stereo flag stays clear if the
        // reading fails.
        readStereo = enabled_ && !seeking_;
    }
    TunerReading t;
    if (readStereo && device_->readTuner(&t) == 0 && t.stereo) flags |= fmstack::kStatusFlagStereo;
    status[0] = kHz;
    status[1] = flags;
    status[2] = 0;  // no audio path: the device's sound goes where the system routes it
    return FMS_SUCCESSED;
}

uint32_t V4l2Session::query(Query which) {
    // Refused before the power check, so these two fail in the same way whether the receiver is on
    // or off.
    if (which == Query::StereoBlend || which == Query::AfFrequency) return FMS_FAILED;
    std::lock_guard<std::mutex> lock(mutex_);
    FMV4L2_REQUIRE_POWER();
    switch (which) {
        case Query::Deemphasis:
            if (!deemphasisControl_) return FMS_FAILED;
            post([this] {
                int32_t value = 0;
                const int e = device_->getControl(V4L2_CID_TUNE_DEEMPHASIS, &value);
                answer(FMS_CMD_GET_DEEMPHASIS_MODE, statusOf(e), static_cast<uint32_t>(value));
            });
            break;
        case Query::Rssi:
            post([this] {
                TunerReading t;
                const int e = device_->readTuner(&t);
                answer(FMS_CMD_GET_RSSI, statusOf(e), t.signalPercent);
            });
            break;
        case Query::SearchLevel:
            // Copied at the time of the call. The setter's entry has already stored the level, so
            // the copy includes a change whose own job is still waiting.
            post([this, v = searchLevel_] {
                answer(FMS_CMD_GET_RSSI_SEARCH_LEVEL, FMS_SUCCESSED, v);
            });
            break;
        case Query::MuteMode:
            post([this, v = muteCode_] { answer(FMS_CMD_GET_MUTE_MODE, FMS_SUCCESSED, v); });
            break;
        case Query::MonoStereo:
            post([this, v = monoStereo_] { answer(FMS_CMD_GET_MOST, FMS_SUCCESSED, v); });
            break;
        case Query::BandMode:
            post([this, v = band_] { answer(FMS_CMD_GET_BAND_MODE, FMS_SUCCESSED, v); });
            break;
        case Query::Frequency:
            // Unlike the copied values, frequency_ changes only once a tune or a seek has taken
            // place, so it is read when the job runs. A tune queued ahead of this query is
            // therefore reflected in the answer.
            post([this] {
                uint32_t kHz = 0;
                {
                    std::lock_guard<std::mutex> l(mutex_);
                    kHz = frequency_;
                }
                answer(FMS_CMD_GET_CURRENT_STATUS, FMS_SUCCESSED, kHz);
            });
            break;
        case Query::Volume:
            post([this, v = volume_] { answer(FMS_CMD_GET_VOLUME, FMS_SUCCESSED, v); });
            break;
        case Query::StereoBlend:
        case Query::AfFrequency:
            return FMS_FAILED;  // refused above
    }
    return FMS_PENDING;
}

#undef FMV4L2_REQUIRE_POWER

// --- worker ----------------------------------------------------------------------------------

void V4l2Session::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
        // Tested before the queue, so a stop takes precedence over jobs that are waiting.
        if (stopping_) break;
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        // Jobs lock mutex_ themselves, so it must be free while one runs.
        lock.unlock();
        job();
        lock.lock();
    }
    lock.unlock();
    // A seek may still be running when the loop ends. It uses this session, so it has to be joined
    // before the worker's reference goes.
    endSeekThread();
}

void V4l2Session::deliver(const void *event, const std::function<bool()> &ready) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_ || (ready && !ready())) return;
        ++deliveries_;
    }
    ++tDeliveries;
    callback_(event);
    --tDeliveries;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        --deliveries_;
    }
    wake_.notify_all();
}

void V4l2Session::answer(uint8_t command, uint8_t status, uint32_t value) {
    const FmStackCommandStatusEvent ev = fmstack::commandStatusEvent(command, status, value);
    deliver(&ev);
}

// Tunes the device and then moves the shared state to the new station. Must be called without
// mutex_ held. On failure the old frequency and generation stay, so RDS of the old station goes
// on.
int V4l2Session::settleOn(uint32_t kHz) {
    const int e = device_->setFrequency(kHz);
    if (e != 0) return e;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        frequency_ = kHz;
        // From here the reader drops a chunk it read under the old number. One already handed to
        // the client cannot be recalled, so the wait below lasts until that callback returns; the
        // wait releases mutex_, which the reader needs to clear delivering_.
        ++tuneGeneration_;
        // A chunk of the old frequency on its way to the client arrives before the answer.
        wake_.wait(lock, [&] { return !delivering_ || stopping_; });
    }
    // The reader may be asleep in poll; waking it lets it see the new generation and drain the
    // device.
    wakeReader();
    return 0;
}

void V4l2Session::endSeekThread() {
    if (!seekThread_.joinable()) return;
    // The seek's generation has moved on (every caller cancels it first): the signal ends the
    // ioctl, and the thread then ends without an answer. A driver deaf to the signal is given
    // up at the seek's bound, and the thread left to end on its own.
    while (
        !seekThread_.finishedBy(std::min(Clock::now() + kInterruptRepeat, seekThreadDeadline_))) {
        if (Clock::now() >= seekThreadDeadline_) {
            device_->abandonSeek();
            seekThread_.leave();
            return;
        }
        interruptSeek(seekThread_.native());
    }
    seekThread_.joinBy(seekThreadDeadline_);
}

// --- seek thread -----------------------------------------------------------------------------

void V4l2Session::runSeek(uint64_t generation, bool upward, fmstack::BandLimits limits,
                          uint32_t level, uint32_t from) {
    acceptSeekInterrupt();
    const uint32_t edge = upward ? limits.high : limits.low;
    uint8_t status = FMS_FAILED;
    uint32_t at = edge;
    bool atEdge = false;
    uint32_t previous = from;
    int strayInterrupts = 0;
    while (true) {
        if (!seekCurrent(generation)) return;  // stopped, replaced or given up: no answer
        int error = 0;
        const SeekResult r = device_->seek(upward, limits.low, limits.high, &error);
        if (!seekCurrent(generation)) return;
        if (r == SeekResult::Interrupted) {
            // Not the stop's signal (that moves the generation on): the client's own, without
            // SA_RESTART. The seek goes on from where it got to, a few times.
            if (++strayInterrupts <= kStrayInterruptsMax) continue;
            status = FMS_FAILED;
            break;
        }
        if (r == SeekResult::NoStation) {
            atEdge = true;
            break;
        }
        uint32_t kHz = 0;
        if (r == SeekResult::Failed || device_->frequency(&kHz) != 0) {
            status = FMS_FAILED;
            break;
        }
        // Past the band (the device's range is wider), or around its end: the band's edge.
        const bool beyond =
            upward ? kHz > limits.high || kHz <= previous : kHz < limits.low || kHz >= previous;
        if (beyond) {
            atEdge = true;
            break;
        }
        TunerReading t;
        if (device_->readTuner(&t) == 0 && t.signalPercent >= level) {
            status = FMS_SEEK_SUCCESSED;
            at = kHz;
            break;
        }
        if (kHz == edge) {
            atEdge = true;
            break;
        }
        previous = kHz;  // a station below the search level: on from here
    }
    if (atEdge) {
        status = device_->setFrequency(edge) == 0 ? FMS_SEEK_REACHED_BAND_LIMIT : FMS_FAILED;
        at = edge;
    }
    if (status == FMS_FAILED) {
        // A failed seek leaves the receiver where it was, as far as the device lets it.
        device_->setFrequency(from);
        at = from;
    }
    // No chunk is on its way meanwhile: none is delivered while a seek runs.
    std::lock_guard<std::mutex> lock(mutex_);
    if (!seekCurrent(generation) || !seeking_) return;
    seeking_ = false;
    seekDeadline_.reset();
    frequency_ = at;
    ++tuneGeneration_;
    wakeReader();
    post([this, status, at] { answer(FMS_CMD_SEEK, status, at); });
}

// --- watchdog thread -------------------------------------------------------------------------

void V4l2Session::watchSeeks() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        if (!seekDeadline_) {
            wake_.wait(lock);
            continue;
        }
        if (!seekCurrent(seekDeadlineGeneration_) || !seeking_) {
            seekDeadline_.reset();  // answered, stopped or replaced
            continue;
        }
        if (Clock::now() < *seekDeadline_) {
            wake_.wait_until(lock, *seekDeadline_);
            continue;
        }
        // The seek has outlived its bound: the driver is stuck in it. It is answered as failed
        // from here, since the worker may itself be waiting behind the driver's lock, and the
        // device's other calls fail at once from now on until the driver lets the seek go.
        seekDeadline_.reset();
        cancelSeek();
        device_->abandonSeek();
        const uint32_t kHz = frequency_;
        wakeReader();
        lock.unlock();
        answer(FMS_CMD_SEEK, FMS_FAILED, kHz);
        lock.lock();
    }
}

// --- reader thread ---------------------------------------------------------------------------

void V4l2Session::drainRecords() {
    // The contents are thrown away; the buffer only gives read() somewhere to put them.
    v4l2_rds_data records[kRecordsPerRead];
    for (int i = 0; i < kDrainReadsMax; ++i) {
        pollfd p{device_->fd(), POLLIN, 0};
        // The zero timeout makes this a test, so an empty buffer ends the draining without
        // blocking.
        if (::poll(&p, 1, 0) <= 0 || (p.revents & POLLIN) == 0) return;
        if (::read(device_->fd(), records, sizeof records) <= 0) return;
    }
}

void V4l2Session::endRds(const char *why) {
    std::fprintf(stderr, "%s%s: RDS reading ended: %s\n", kDiagnosticPrefix,
                 device_->info().path.c_str(), why);
    std::lock_guard<std::mutex> lock(mutex_);
    rdsEnded_ = true;
}

void V4l2Session::readRds() {
    v4l2_rds_data records[kRecordsPerRead];
    fmstack::RdsBatch batch;
    uint64_t batchGeneration = 0;
    ReadBackoff backoff;
    uint64_t drainedAt = 0;
    while (true) {
        bool wanted = false;
        uint64_t generation = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_) return;
            wanted = rdsWanted();
            generation = tuneGeneration_;
        }
        if (!wanted || generation != batchGeneration) {
            batch.clear();  // another station's, or no longer wanted
            batchGeneration = generation;
        }
        if (wanted && generation != drainedAt) {
            drainRecords();  // the previous station's
            drainedAt = generation;
        }
        const Clock::time_point now = Clock::now();
        if (batch.due(now)) {
            FmStackRdsEvent ev{};
            ev.type = FMS_EVENT_RDS_DATA;
            ev.count = static_cast<uint16_t>(batch.bytes().size());
            ev.data = batch.bytes().data();
            bool delivered = false;
            deliver(&ev, [&] {
                if (!rdsWanted() || tuneGeneration_ != generation) return false;
                delivering_ = delivered = true;
                return true;
            });
            if (delivered) {
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    delivering_ = false;
                }
                wake_.notify_all();
            }
            batch.clear();
            continue;
        }
        const auto paused = backoff.pausedUntil(now);
        const bool pollDevice = wanted && !paused;
        pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {device_->fd(), POLLIN, 0}};
        const int timeout = pollTimeout(earliest(batch.deadline(), wanted ? paused : std::nullopt));
        if (::poll(fds, pollDevice ? 2 : 1, timeout) < 0) continue;  // EINTR
        if ((fds[0].revents & POLLIN) != 0) {
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t n = ::read(wakeFd_, &count, sizeof count);
        }
        if (!pollDevice) continue;
        if ((fds[1].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
            endRds((fds[1].revents & POLLHUP) != 0 ? "the device hung up (POLLHUP)"
                                                   : "the device reports an error (POLLERR)");
            continue;
        }
        if ((fds[1].revents & POLLIN) == 0) continue;
        const ssize_t got = ::read(device_->fd(), records, sizeof records);
        const int error = got < 0 ? errno : 0;
        if (got < 0 && error == EINTR) continue;
        if (got < 0 && (error == ENODEV || error == ENXIO)) {
            endRds(std::strerror(error));  // unplugged
            continue;
        }
        if (got <= 0) {
            // Readable, yet nothing to read: a driver in trouble. Read again later, less often.
            if (backoff.failed(Clock::now()))
                std::fprintf(stderr, "%s%s: RDS read failed (%s); reading again less often\n",
                             kDiagnosticPrefix, device_->info().path.c_str(),
                             got < 0 ? std::strerror(error) : "no data");
            continue;
        }
        backoff.succeeded();
        batch.add(Clock::now(), [&](std::vector<uint8_t> &bytes) {
            appendStackBytes(records, static_cast<size_t>(got) / sizeof(v4l2_rds_data), &bytes);
        });
    }
}

}  // namespace fmv4l2
