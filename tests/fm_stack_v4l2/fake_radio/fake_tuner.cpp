/*
 * Answers the V4L2 radio calls for one open device out of its settings and a little tuner state. A
 * producer thread turns the tuned station's logged groups into RDS records in a bounded buffer,
 * read() empties it, and an eventfd is kept readable to match so that poll() works. Each ioctl
 * holds busy_ to its end, a seek included, while lock_ guards the state, is taken after busy_ and
 * is let go between a seek's steps, so reading and snapshots go on meanwhile. changed_ wakes the
 * producer, blocked readers and a hanging seek. close() has to stop the producer before the
 * signalling descriptor goes.
 */
#include "fake_tuner.hpp"

#include <dlfcn.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>

namespace fakeradio {
namespace {

using Clock = std::chrono::steady_clock;

// RDS sends 1187.5 bits a second in blocks of 26 bits, about 45.7 blocks a second.
constexpr double kBlocksPerSecond = 1187.5 / 26.0;
// At the real rate this holds some 22 seconds of blocks.
constexpr size_t kBufferRecords = 1024;  // the driver's buffer; the oldest go when full
constexpr uint32_t kCaptureKHz = 50;     // a station is heard this close to its carrier
constexpr uint32_t kDefaultSpacingKHz = 100;
constexpr auto kProducerTick = std::chrono::milliseconds(5);
constexpr uint16_t kVersionB = 0x0800;

int fail(int error) {
    errno = error;
    return -1;
}

// The C library's poll(), looked up once; an atomic, not a function-local static, for the
// reason given in fake_interpose.cpp.
using PollFn = int (*)(pollfd *, nfds_t, int);
PollFn realPoll() {
    static std::atomic<PollFn> fn{nullptr};
    PollFn f = fn.load(std::memory_order_acquire);
    if (f == nullptr) {
        // Looked up past this object because a plain poll() would be the fake's own.
        f = reinterpret_cast<PollFn>(dlsym(RTLD_NEXT, "poll"));
        fn.store(f, std::memory_order_release);
    }
    return f;
}

// Whether the process has the signal's handler restart an interrupted call (SA_RESTART), as
// the kernel would then do with the ioctl.
bool restartsCalls(int signal) {
    struct sigaction sa {};
    // With no new action given, sigaction() just reports the present one. If it fails, the signal
    // counts as one that does not restart calls.
    return sigaction(signal, nullptr, &sa) == 0 && (sa.sa_flags & SA_RESTART) != 0;
}

}  // namespace

// kHz_ is read from config_, not from the parameter, which has been moved from by then; this
// relies on config_ being declared before it. A new device is tuned to the bottom of its range.
FakeTuner::FakeTuner(FakeConfig config, int signal, bool nonBlocking)
    : config_(std::move(config)), signal_(signal), nonBlocking_(nonBlocking), kHz_(config_.lowKHz) {
    position_.assign(config_.stations.size(), 0);
    // Started last, when the members the thread uses are built and position_ has a slot for each
    // station.
    producer_ = std::thread([this] { produce(); });
}

FakeTuner::~FakeTuner() {
    // For a tuner dropped without a close(): destroying a thread that was not joined would end the
    // process. After an earlier close() this returns at once.
    close();
}

void FakeTuner::close() {
    {
        std::lock_guard<std::mutex> lock(lock_);
        // A second call stops here, so signal_ is closed once; a repeat could hit a number that
        // has been given out again.
        if (closing_) return;
        closing_ = true;
    }
    // Wakes the producer, which then leaves its loop, and a blocked read(), which returns 0. lock_
    // is free by now, as the producer needs it to get out of its wait, and signal_ is closed after
    // the join because the producer still writes to it.
    changed_.notify_all();
    if (producer_.joinable()) producer_.join();
    ::close(signal_);
}

// The unit is 1 Hz, 62.5 Hz or 62.5 kHz by the capability flags, and 1 Hz wins when both flags are
// set. 95000 kHz becomes 95000000, 1520000 or 1520. The coarse unit rounds to the nearest: 95100
// kHz is 1521.6 units, so 1522.
uint32_t FakeTuner::toUnits(uint32_t kHz) const {
    if (config_.tunerCaps & V4L2_TUNER_CAP_1HZ) return kHz * 1000;
    if (config_.tunerCaps & V4L2_TUNER_CAP_LOW) return kHz * 16;
    return static_cast<uint32_t>(std::lround(kHz / 62.5));
}

// The fine units drop what is below 1 kHz, so 1520008 units of 62.5 Hz give 95000. The coarse one
// rounds: the 1522 that 95100 kHz was turned into comes back as 95125.
uint32_t FakeTuner::toKHz(uint32_t units) const {
    if (config_.tunerCaps & V4L2_TUNER_CAP_1HZ) return units / 1000;
    if (config_.tunerCaps & V4L2_TUNER_CAP_LOW) return units / 16;
    return static_cast<uint32_t>(std::lround(units * 62.5));
}

const FakeStation *FakeTuner::stationAt(uint32_t kHz) const {
    for (const FakeStation &s : config_.stations) {
        // Subtracts the smaller from the larger, since an unsigned difference would wrap below
        // zero.
        const uint32_t d = s.kHz > kHz ? s.kHz - kHz : kHz - s.kHz;
        // A station at 95000 is heard at 95049 but not at 95050. Where two are in reach, the first
        // in the settings wins.
        if (d < kCaptureKHz) return &s;
    }
    return nullptr;
}

int32_t FakeTuner::signalAt(uint32_t kHz) const {
    const FakeStation *s = stationAt(kHz);
    return s != nullptr ? s->signal : config_.noise;
}

// The fault's window opens after rdsFaultAfter reads that gave data and shuts after rdsFaultReads
// failed ones. With "eio 5 3" five reads succeed, the next three fail and the one after works
// again.
bool FakeTuner::rdsFaultActive() const {
    return config_.rdsFault != RdsFault::None && !faultsLifted_ &&
           goodReads_ >= config_.rdsFaultAfter &&
           (config_.rdsFaultReads == 0 || faultReads_ < config_.rdsFaultReads);
}

void FakeTuner::signalReadable() {
    // A faulty RDS side polls readable, as such a driver does.
    const bool want = !buffer_.empty() || rdsFaultActive();
    // Acting just on a change keeps the eventfd's counter at 0 or 1 and saves a system call for
    // each record. It holds as long as this is called, with lock_ held, after a change to the
    // buffer or to the fault's state.
    if (want == readable_) return;
    // The C library's own eventfd calls: read() on this descriptor is the fake's.
    if (want) {
        eventfd_write(signal_, 1);
    } else {
        eventfd_t count = 0;
        eventfd_read(signal_, &count);
    }
    readable_ = want;
}

int FakeTuner::ioctl(unsigned long request, void *arg) {
    std::lock_guard<std::mutex> busy(busy_);
    // Tested before the argument is looked at, so the chosen request fails even with arguments
    // that would be refused anyway.
    if (request == config_.failingIoctl) {
        std::lock_guard<std::mutex> lock(lock_);
        if (!faultsLifted_) return fail(config_.ioctlErrno);
    }
    switch (request) {
        case VIDIOC_QUERYCAP: {
            auto *cap = static_cast<v4l2_capability *>(arg);
            // The names copied below are shorter than their fields, so the zeros written here also
            // end them.
            std::memset(cap, 0, sizeof *cap);
            std::strncpy(reinterpret_cast<char *>(cap->driver), "fake-radio", sizeof cap->driver);
            std::strncpy(reinterpret_cast<char *>(cap->card), "Fake FM receiver", sizeof cap->card);
            std::strncpy(reinterpret_cast<char *>(cap->bus_info), "platform:fake",
                         sizeof cap->bus_info);
            cap->device_caps = config_.caps;
            // The added flag tells the client that device_caps is filled in.
            cap->capabilities = config_.caps | V4L2_CAP_DEVICE_CAPS;
            return 0;
        }
        case VIDIOC_G_TUNER: {
            auto *t = static_cast<v4l2_tuner *>(arg);
            if (t->index != 0) return fail(EINVAL);
            std::lock_guard<std::mutex> lock(lock_);
            std::memset(t, 0, sizeof *t);
            std::strncpy(reinterpret_cast<char *>(t->name), "FM", sizeof t->name);
            t->type = V4L2_TUNER_RADIO;
            t->capability = config_.tunerCaps;
            // The raw range changes this answer alone; tuning and seeking keep to lowKHz and
            // highKHz.
            t->rangelow = config_.rangeInUnits ? config_.rangeLowUnits : toUnits(config_.lowKHz);
            t->rangehigh = config_.rangeInUnits ? config_.rangeHighUnits : toUnits(config_.highKHz);
            const FakeStation *s = stationAt(kHz_);
            // Stereo is reported when the station sends it, the client asked for it and the tuner
            // can do it; with one of these lacking, the answer is mono.
            const bool stereo = s != nullptr && s->stereo && audmode_ == V4L2_TUNER_MODE_STEREO &&
                                (config_.tunerCaps & V4L2_TUNER_CAP_STEREO);
            t->rxsubchans = stereo ? V4L2_TUNER_SUB_STEREO : V4L2_TUNER_SUB_MONO;
            t->audmode = audmode_;
            t->signal = signalAt(kHz_);
            return 0;
        }
        case VIDIOC_S_TUNER: {
            const auto *t = static_cast<const v4l2_tuner *>(arg);
            if (t->index != 0) return fail(EINVAL);
            // Other audio modes are refused before anything changes, and of an accepted request
            // just the audio mode is used.
            if (t->audmode != V4L2_TUNER_MODE_MONO && t->audmode != V4L2_TUNER_MODE_STEREO)
                return fail(EINVAL);
            std::lock_guard<std::mutex> lock(lock_);
            audmode_ = t->audmode;
            return 0;
        }
        case VIDIOC_G_FREQUENCY: {
            auto *f = static_cast<v4l2_frequency *>(arg);
            if (f->tuner != 0) return fail(EINVAL);
            std::lock_guard<std::mutex> lock(lock_);
            f->type = V4L2_TUNER_RADIO;
            f->frequency = toUnits(kHz_);
            return 0;
        }
        case VIDIOC_S_FREQUENCY: {
            const auto *f = static_cast<const v4l2_frequency *>(arg);
            if (f->tuner != 0 || f->type != V4L2_TUNER_RADIO) return fail(EINVAL);
            std::lock_guard<std::mutex> lock(lock_);
            // Out of range is clamped, as the V4L2 rules have it. The RDS buffer is kept:
            // what is left of the old station is the reader's to skip.
            kHz_ = std::clamp(toKHz(f->frequency), config_.lowKHz, config_.highKHz);
            return 0;
        }
        case VIDIOC_S_HW_FREQ_SEEK:
            // lock_ must not be held here: seek() takes it itself, and the mutex is not recursive.
            return seek(*static_cast<const v4l2_hw_freq_seek *>(arg));
        case VIDIOC_QUERYCTRL: {
            auto *q = static_cast<v4l2_queryctrl *>(arg);
            // Saved because clearing the structure wipes the id that the client gets back.
            const uint32_t id = q->id;
            std::memset(q, 0, sizeof *q);
            q->id = id;
            q->step = 1;
            if (id == V4L2_CID_AUDIO_MUTE && config_.hasMute) {
                q->type = V4L2_CTRL_TYPE_BOOLEAN;
                q->maximum = 1;
            } else if (id == V4L2_CID_AUDIO_VOLUME && config_.hasVolume) {
                q->type = V4L2_CTRL_TYPE_INTEGER;
                q->minimum = config_.volumeMin;
                q->maximum = config_.volumeMax;
            } else if (id == V4L2_CID_TUNE_DEEMPHASIS && config_.hasDeemphasis) {
                q->type = V4L2_CTRL_TYPE_MENU;
                q->maximum = V4L2_DEEMPHASIS_75_uS;
            } else {
                // This error is how a client learns that the device lacks a control.
                return fail(EINVAL);
            }
            return 0;
        }
        case VIDIOC_G_CTRL:
        case VIDIOC_S_CTRL: {
            auto *c = static_cast<v4l2_control *>(arg);
            std::lock_guard<std::mutex> lock(lock_);
            // Get and set share one lookup: it picks the member and its limits, and the 0 to 1 set
            // here stays in force for mute.
            int32_t *value = nullptr;
            int32_t low = 0, high = 1;
            if (c->id == V4L2_CID_AUDIO_MUTE && config_.hasMute) {
                value = &mute_;
            } else if (c->id == V4L2_CID_AUDIO_VOLUME && config_.hasVolume) {
                value = &volume_;
                low = config_.volumeMin;
                high = config_.volumeMax;
            } else if (c->id == V4L2_CID_TUNE_DEEMPHASIS && config_.hasDeemphasis) {
                value = &deemphasis_;
                high = V4L2_DEEMPHASIS_75_uS;
            } else {
                return fail(EINVAL);
            }
            if (request == VIDIOC_G_CTRL) {
                c->value = *value;
                return 0;
            }
            // A value outside the limits is refused, not clamped, and the old one stays: with a
            // volume range of 0 to 15, 16 gives ERANGE.
            if (c->value < low || c->value > high) return fail(ERANGE);
            *value = c->value;
            return 0;
        }
        default:
            // The error V4L2 has for a request that a device does not support.
            return fail(ENOTTY);
    }
}

bool FakeTuner::stepWait(uint32_t ms) {
    // A fixed end time, so that a signal the device ignores does not stretch the step: the loop
    // sleeps again for what is left of it.
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (true) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        // left counts whole milliseconds, so a rest of less than one ends the wait.
        if (left <= 0) return true;
        // poll() with no descriptors: a sleep that a caught signal ends with EINTR.
        if (realPoll()(nullptr, 0, static_cast<int>(left)) < 0 && errno == EINTR &&
            config_.seekInterruptible)
            return false;
    }
}

// Called with busy_ held: every other ioctl waits until the seek has ended.
int FakeTuner::seek(const v4l2_hw_freq_seek &s) {
    if ((config_.caps & V4L2_CAP_HW_FREQ_SEEK) == 0) return fail(ENOTTY);
    if (s.tuner != 0 || s.type != V4L2_TUNER_RADIO) return fail(EINVAL);
    if (s.wrap_around != 0 && (config_.tunerCaps & V4L2_TUNER_CAP_HWSEEK_WRAP) == 0)
        return fail(EINVAL);
    // V4L2 has no seek on a non-blocking descriptor. Bad arguments are reported first, so EAGAIN
    // means that the request itself was in order.
    if (nonBlocking_) return fail(EAGAIN);
    uint32_t low = config_.lowKHz, high = config_.highKHz;
    if (s.rangelow != 0 || s.rangehigh != 0) {
        if ((config_.tunerCaps & V4L2_TUNER_CAP_HWSEEK_PROG_LIM) == 0) return fail(EINVAL);
        // The limits come in the tuner's own unit and can narrow its range but not widen it:
        // 1400000 units of 62.5 Hz make the lower limit 87500 kHz.
        low = std::max(low, toKHz(s.rangelow));
        high = std::min(high, toKHz(s.rangehigh));
    }
    // The request gives the spacing in Hz, so 50000 means steps of 50 kHz; 0 takes the default.
    const uint32_t spacing = s.spacing != 0 ? s.spacing / 1000 : kDefaultSpacingKHz;
    // The place on the raster, kept apart from kHz_ so that the tuner's rounding does not add up
    // from step to step. Starting at 95063 with a spacing of 100, (95063 + 50) / 100 * 100 gives
    // 95100.
    uint32_t at = 0;
    bool stray = false;
    {
        std::unique_lock<std::mutex> lock(lock_);
        // Steps on the raster of the spacing; the tuner sits on the nearest of its own units.
        at = (kHz_ + spacing / 2) / spacing * spacing;
        // From here until the seek ends no RDS blocks are made, neither by the producer nor by
        // pushBlocks().
        seeking_ = true;
        ++seeks_;
        // seeks_ already counts this seek, so a straySeeks of 1 strikes the device's first seek
        // alone.
        stray = config_.straySignal != 0 && seeks_ <= config_.straySeeks;
        // The wait gives up lock_ but not busy_, so snapshot() can still show the seek running.
        // liftFaults() is what ends it; being woken by close() is not enough.
        if (config_.seekHangs) {
            // A driver stuck in its seek: deaf to signals, every other ioctl waits behind it.
            changed_.wait(lock, [&] { return faultsLifted_; });
            seeking_ = false;
        }
    }
    if (config_.seekHangs) return fail(EIO);
    int result = 0;
    while (true) {
        const bool up = s.seek_upward != 0;
        // Compares with low + spacing because at - spacing could wrap below zero.
        if (up ? at + spacing > high : at < low + spacing) {
            // A seek that finds nothing leaves the tuner at the end of the range it ran into, with
            // ENODATA.
            at = up ? high : low;
            result = fail(ENODATA);
            break;
        }
        at = up ? at + spacing : at - spacing;
        // at has already moved on, so an interrupted seek leaves the tuner at the step it was
        // heading for.
        if (!stepWait(config_.seekStepMs)) {
            std::lock_guard<std::mutex> lock(lock_);
            ++seeksInterrupted_;
            result = fail(EINTR);
            break;
        }
        if (stray) {
            // The process's own signal reaches this thread inside the ioctl: its handler runs,
            // and the ioctl ends with EINTR unless the handler restarts calls.
            stray = false;
            {
                std::lock_guard<std::mutex> lock(lock_);
                ++straySignals_;
            }
            // lock_ is free at this point: the handler runs on this very thread and would lock up
            // if it asked the fake for a snapshot.
            pthread_kill(pthread_self(), config_.straySignal);
            if (config_.seekInterruptible && !restartsCalls(config_.straySignal)) {
                std::lock_guard<std::mutex> lock(lock_);
                kHz_ = toKHz(toUnits(at));
                result = fail(EINTR);
                break;
            }
        }
        std::lock_guard<std::mutex> lock(lock_);
        kHz_ = toKHz(toUnits(at));
        const FakeStation *st = stationAt(kHz_);
        // Tested after a step, so the starting frequency itself is not examined: from 95000 an
        // upward seek with the default spacing looks at 95100 first. A signal equal to the
        // threshold is enough to stop.
        if (st != nullptr && st->signal >= config_.seekThreshold) break;
    }
    // The caller goes by the errno that fail() set in the loop, so it is carried over the locking
    // below.
    const int saved = errno;
    {
        std::lock_guard<std::mutex> lock(lock_);
        kHz_ = toKHz(toUnits(at));
        seeking_ = false;
    }
    errno = saved;
    return result;
}

// With lock_ held, while an RDS fault is on.
long FakeTuner::faultyRead() {
    // Counted before signalReadable(), so that the last failing read of a window already puts the
    // eventfd back to what the buffer says.
    ++faultReads_;
    signalReadable();
    switch (config_.rdsFault) {
        case RdsFault::Eof:
            return 0;
        case RdsFault::Eio:
            return fail(EIO);
        // Besides enodev this serves pollerr and pollhup, whose reads fail in the same way.
        default:
            return fail(ENODEV);  // gone
    }
}

long FakeTuner::read(void *buf, size_t count) {
    // Whole records only: at 3 bytes each, a buffer of 10 bytes takes three and the call returns
    // at most 9.
    const size_t wanted = count / sizeof(v4l2_rds_data);
    if (wanted == 0) return fail(EINVAL);
    std::unique_lock<std::mutex> lock(lock_);
    ++reads_;
    if (rdsFaultActive()) return faultyRead();
    if (buffer_.empty()) {
        if (nonBlocking_) return fail(EAGAIN);
        // The wait lets go of lock_, without which the producer could not add the block waited
        // for. An empty buffer afterwards means the device was closed, and the reader gets 0 as at
        // the end of a file.
        changed_.wait(lock, [&] { return closing_ || !buffer_.empty(); });
        if (buffer_.empty()) return 0;
    }
    size_t n = std::min(wanted, buffer_.size());
    if (config_.readMax != 0) n = std::min(n, config_.readMax);
    auto *out = static_cast<v4l2_rds_data *>(buf);
    for (size_t i = 0; i < n; ++i) {
        out[i] = buffer_.front();
        delivered_.push_back(buffer_.front());
        buffer_.pop_front();
    }
    // Counts just the reads that gave data, and before signalReadable(), so that a fault due after
    // five reads shows in poll() as soon as the fifth is done.
    ++goodReads_;
    signalReadable();
    return static_cast<long>(n * sizeof(v4l2_rds_data));
}

void FakeTuner::makeBlock(const FakeStation &st) {
    // The index comes from the address, so st has to be an element of config_.stations and not a
    // copy.
    const size_t index = static_cast<size_t>(&st - config_.stations.data());
    size_t &pos = position_[index];
    // pos counts blocks, four to a group, and the log starts over at its end: with two groups, pos
    // 9 is the second block of the first group. Callers make sure that groups is not empty, as the
    // remainder would otherwise divide by zero. Each station has its own pos, so its log resumes
    // where it stopped when it is tuned again.
    const rdslog::LoggedGroup &g = st.groups[(pos / 4) % st.groups.size()];
    const size_t place = pos % 4;
    ++pos;
    v4l2_rds_data r{};
    r.msb = static_cast<uint8_t>(g.blocks[place] >> 8);
    r.lsb = static_cast<uint8_t>(g.blocks[place] & 0xFF);
    // Bit n of g.missing marks block n as lost. The version is read from the second block, so when
    // that one is missing the third stays an ordinary C.
    r.block = static_cast<uint8_t>(place);
    // The third block of a version-B group comes as C', as the chips report it.
    if (place == 2 && (g.missing & 2) == 0 && (g.blocks[1] & kVersionB) != 0)
        r.block = V4L2_RDS_BLOCK_C_ALT;
    ++blocksMade_;
    // Invalid goes before missing, and missing before corrected: set to every 11th and every 7th,
    // block 77 comes as invalid only. It also replaces the block's number, while the other two
    // flags are added to it. The count runs on across stations.
    if (config_.invalidEvery != 0 && blocksMade_ % config_.invalidEvery == 0) {
        r.block = V4L2_RDS_BLOCK_INVALID | V4L2_RDS_BLOCK_ERROR;
    } else if ((g.missing & (1u << place)) != 0) {
        r.block |= V4L2_RDS_BLOCK_ERROR;
    } else if (config_.correctedEvery != 0 && blocksMade_ % config_.correctedEvery == 0) {
        r.block |= V4L2_RDS_BLOCK_CORRECTED;
    }
    if (buffer_.size() == kBufferRecords) buffer_.pop_front();
    buffer_.push_back(r);
}

void FakeTuner::pushBlocks(size_t count) {
    {
        std::lock_guard<std::mutex> lock(lock_);
        // With no RDS to be had the request is dropped, not saved up for the next station.
        const FakeStation *st = seeking_ ? nullptr : stationAt(kHz_);
        if (st == nullptr || st->groups.empty()) return;
        for (size_t i = 0; i < count; ++i) makeBlock(*st);
        signalReadable();
    }
    changed_.notify_all();
}

void FakeTuner::produce() {
    std::unique_lock<std::mutex> lock(lock_);
    auto since = Clock::now();
    double owed = 0.0;
    while (!closing_) {
        // Other notifications may end this wait early, which does no harm: the blocks due are
        // worked out from the time that really passed, not from the number of ticks.
        changed_.wait_for(lock, kProducerTick);
        const auto now = Clock::now();
        const double seconds = std::chrono::duration<double>(now - since).count();
        since = now;
        const FakeStation *st = seeking_ ? nullptr : stationAt(kHz_);
        if (st == nullptr || st->groups.empty()) {
            // Time spent without RDS is forgotten; otherwise a newly tuned station would begin
            // with a burst of blocks.
            owed = 0.0;
            continue;
        }
        owed += seconds * kBlocksPerSecond * config_.rdsSpeed;
        // The fraction is carried over. At the real rate a tick of 5 ms adds about 0.23, so the
        // fifth tick reaches 1.14, makes one block and keeps 0.14.
        for (; owed >= 1.0; owed -= 1.0) makeBlock(*st);
        signalReadable();
        changed_.notify_all();
    }
}

Snapshot FakeTuner::snapshot() {
    // Takes lock_ but not busy_, so a test can watch a seek while it runs.
    std::lock_guard<std::mutex> lock(lock_);
    Snapshot s;
    s.kHz = kHz_;
    s.audmode = audmode_;
    s.mute = mute_;
    s.volume = volume_;
    s.deemphasis = deemphasis_;
    s.seeks = seeks_;
    s.seeksInterrupted = seeksInterrupted_;
    s.buffered = buffer_.size();
    s.open = !closing_;
    s.seeking = seeking_;
    s.straySignals = straySignals_;
    s.reads = reads_;
    return s;
}

void FakeTuner::liftFaults() {
    {
        std::lock_guard<std::mutex> lock(lock_);
        // Never set back for this device; one opened later has the faults of its settings again.
        faultsLifted_ = true;
        // Without this the eventfd would stay readable over an empty buffer when the fault was all
        // that held it up.
        signalReadable();
    }
    changed_.notify_all();
}

short FakeTuner::pollFlags() {
    std::lock_guard<std::mutex> lock(lock_);
    // The eio, eof and enodev faults add no flag; they show when the client reads.
    if (!rdsFaultActive()) return 0;
    if (config_.rdsFault == RdsFault::PollErr) return POLLERR;
    if (config_.rdsFault == RdsFault::PollHup) return POLLHUP;
    return 0;
}

std::vector<v4l2_rds_data> FakeTuner::delivered() {
    std::lock_guard<std::mutex> lock(lock_);
    // A copy made under the lock, as read() may be adding to the list at the same time.
    return delivered_;
}

}  // namespace fakeradio
