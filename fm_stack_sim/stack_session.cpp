#include "stack_session.hpp"

#include <algorithm>
#include <cstring>

#include "fault_events.hpp"

namespace fmsim {
namespace {

// How far RDS may fall behind its schedule before run gives up catching up.
constexpr auto kCatchUpLimit = std::chrono::seconds(1);

Clock::duration seconds(double s) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
}

int64_t utcNowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// nextChunk_ is drawn here because tuneTo and setRds need the size of the coming chunk to work out
// when it is due.
StackSession::StackSession(const SimConfig &config, StationList stations, FmStackCallback callback)
    : config_(config),
      receiver_(std::move(stations)),
      callback_(callback),
      searchLevel_(kDefaultSearchLevel),
      pacer_(config.speed, config.seed),
      streamSeed_(config.seed),
      rng_(config.seed) {
    nextChunk_ = pacer_.nextChunkBytes();
    lastAnswerDue_ = Clock::now();
}

// Running threads hold references of their own, so dropping the last outside reference does not
// bring the session here; stop has to end the threads first.
StackSession::~StackSession() {
    stop();
}

void StackSession::start() {
    // The worker keeps the session alive while it runs, should it be stopped from inside
    // its own callback.
    worker_ = std::thread([self = shared_from_this()] { self->run(); });
}

// Joins without holding mutex_, because the worker needs it to leave its loop. A thread that gets
// here from its own callback is detached instead, as it cannot join itself.
void StackSession::stop() {
    std::vector<std::thread> flood;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the lock so that the worker cannot miss the wake-up between its test and its
        // wait, and so that startFlood, which checks it, adds no thread after the swap.
        stopping_ = true;
        flood.swap(floodThreads_);
    }
    floodStopping_.store(true);
    wake_.notify_all();
    for (std::thread &t : flood) {
        if (t.get_id() == std::this_thread::get_id()) {
            t.detach();  // stopped from a flood thread's callback: it ends when that returns
        } else {
            t.join();
        }
    }
    if (!worker_.joinable()) return;
    if (worker_.get_id() == std::this_thread::get_id()) {
        worker_.detach();  // stopped from the callback: the loop ends when it returns
    } else {
        worker_.join();
    }
}

bool StackSession::refused(const char *entry) const {
    return config_.faults.refused.count(entry) > 0;
}

// Draws from rng_, so mutex_ must be held. Gives 2 to 8 ms plus slowMs: with slow:100, 102 to 108
// ms.
uint32_t StackSession::answerDelayMs() {
    std::uniform_int_distribution<uint32_t> d(kAnswerDelayMinMs, kAnswerDelayMaxMs);
    return d(rng_) + config_.faults.slowMs;
}

uint32_t StackSession::answer(const char *entry, Kind kind, uint8_t command, uint8_t status,
                              uint32_t value, uint32_t delayMs) {
    const Faults &faults = config_.faults;
    // The caller still sees FMS_PENDING, but a change that waits for its answer, such as power on,
    // never takes place.
    if (faults.silent.count(entry) > 0) return FMS_PENDING;
    if (faults.failing.count(entry) > 0) status = FMS_FAILED;
    // For example, a request at 0 ms with delay 8 is due at 8. One at 3 ms with delay 2 would be
    // due at 5, but is raised to 8, and order_ then breaks the tie.
    const Clock::time_point now = Clock::now();
    // A chip works through its commands in order: no answer overtakes an earlier one.
    Clock::time_point due = std::max(now + std::chrono::milliseconds(delayMs), lastAnswerDue_);
    if (const auto late = faults.lateMs.find(entry); late != faults.lateMs.end()) {
        // Held back on its own: the answers of later requests overtake it.
        due += std::chrono::milliseconds(late->second);
    } else if (kind != Kind::SeekDone) {
        // A seek does not move this mark, so requests made while it runs can be answered before it
        // ends.
        lastAnswerDue_ = due;
    }
    const bool twice = faults.twice.count(entry) > 0;
    queue_.push(Pending{due, order_++, kind, command, status, value, seekGeneration_, twice});
    wake_.notify_all();
    return FMS_PENDING;
}

bool StackSession::rdsFlowing() const {
    return enabled_ && rdsOn_ && !seeking_ && stream_ && !stream_->ended();
}

// Moves the receiver at once and starts RDS afresh, even on the same station. The first chunk
// falls due once nextChunk_ bytes have had time to arrive after settled. Without a station or a
// group source, stream_ stays null.
void StackSession::tuneTo(uint32_t kHz, Clock::time_point settled) {
    frequency_ = kHz;
    stream_.reset();
    if (const Station *s = receiver_.stationAt(kHz)) {
        if (auto source = makeGroupSource(*s, utcNowSeconds()))
            stream_ = std::make_unique<RdsStream>(std::move(source), config_.stream, streamSeed_++);
    }
    rdsDue_ = settled + seconds(pacer_.secondsFor(nextChunk_));
    wake_.notify_all();
}

// An answer cannot be taken out of the middle of queue_, so raising the generation marks the old
// SeekDone as stale, and run drops it without an event.
void StackSession::cancelSeek() {
    seeking_ = false;
    ++seekGeneration_;
}

// Derives the position of a running seek from the time elapsed, as frequency_ keeps the starting
// point until the end. After 10 ms upward from 90000, 10 / 4 gives 2 steps, so 90200. The steps
// stop at seekSteps_ and the result at the band edge.
uint32_t StackSession::seekPosition(Clock::time_point now) const {
    if (!seeking_) return frequency_;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - seekStart_).count();
    const uint32_t steps = std::min<uint32_t>(seekSteps_, static_cast<uint32_t>(ms / kSeekStepMs));
    const BandLimits limits = bandLimits(band_);
    const uint32_t delta = steps * kSeekStepKHz;
    if (seekUp_) return std::min(limits.high, seekFrom_ + delta);
    return seekFrom_ > limits.low + delta ? seekFrom_ - delta : limits.low;
}

// --- entries ------------------------------------------------------------------------------

uint32_t StackSession::enable() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (refused("FM_Enable")) return FMS_FAILED;
    if (enabled_)
        return answer("FM_Enable", Kind::PowerOn, FMS_CMD_POWER_ON, FMS_FM_ALREADY_ON, 0,
                      answerDelayMs());
    // enabled_ turns true only when run reaches this answer, no sooner than 42 to 48 ms from now.
    // Until then, entries that need power return FMS_FAILED_FM_NOT_ON.
    return answer("FM_Enable", Kind::PowerOn, FMS_CMD_POWER_ON, FMS_SUCCESSED, 0,
                  kPowerOnDelayMs + answerDelayMs());
}

uint32_t StackSession::disable() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (refused("FM_Disable")) return FMS_FAILED;
    return answer("FM_Disable", Kind::PowerOff, FMS_CMD_POWER_OFF, FMS_SUCCESSED, 0,
                  answerDelayMs());
}

// Returns from the entry that uses it and needs mutex_ held. Refusal is tested first, so a refused
// entry gives FMS_FAILED even with the power off.
#define FMSIM_REQUIRE_POWER(entry)         \
    if (refused(entry)) return FMS_FAILED; \
    if (!enabled_) return FMS_FAILED_FM_NOT_ON

uint32_t StackSession::mute(uint32_t mode) {
    std::lock_guard<std::mutex> lock(mutex_);
    FMSIM_REQUIRE_POWER("FM_MuteRadio");
    muteCode_ = mode;
    return answer("FM_MuteRadio", Kind::Status, FMS_CMD_SET_MUTE, FMS_SUCCESSED, mode,
                  answerDelayMs());
}

uint32_t StackSession::setBand(uint8_t band) {
    std::lock_guard<std::mutex> lock(mutex_);
    FMSIM_REQUIRE_POWER("FM_SetBand");
    if (band > 1) return FMS_INVALID_PARAMETER;
    cancelSeek();
    band_ = band;
    const BandLimits limits = bandLimits(band_);
    // A frequency outside the new band moves to its lower edge.
    if (frequency_ < limits.low || frequency_ > limits.high) tuneTo(limits.low, Clock::now());
    return answer("FM_SetBand", Kind::Status, FMS_CMD_SET_BAND, FMS_SUCCESSED, band,
                  answerDelayMs());
}

uint32_t StackSession::setDeemphasis(uint8_t mode) {
    std::lock_guard<std::mutex> lock(mutex_);
    FMSIM_REQUIRE_POWER("FM_SetDeemphasisMode");
    deemphasis_ = mode;
    return answer("FM_SetDeemphasisMode", Kind::Status, FMS_CMD_SET_DEEMPHASIS_MODE, FMS_SUCCESSED,
                  mode, answerDelayMs());
}

uint32_t StackSession::seek(uint32_t stop, uint32_t upward) {
    std::lock_guard<std::mutex> lock(mutex_);
    FMSIM_REQUIRE_POWER("FM_Seek");
    const Clock::time_point now = Clock::now();
    if (stop != 0) {
        if (!seeking_) return FMS_SUCCESSED;  // nothing to stop
        // Read before cancelSeek, after which seekPosition would return the old starting point.
        const uint32_t at = seekPosition(now);
        cancelSeek();
        tuneTo(at, now);
        return answer("FM_Seek", Kind::Status, FMS_CMD_SEEK, FMS_SEEK_STOPPED, at, answerDelayMs());
    }
    cancelSeek();  // a new seek replaces a running one
    // The outcome is known at once; only its answer waits, 4 ms per step. With 25 steps it comes
    // after 100 ms plus the answer delay.
    const SeekOutcome outcome = receiver_.seek(frequency_, upward != 0, searchLevel_, band_);
    seeking_ = true;
    seekStart_ = now;
    seekFrom_ = frequency_;
    seekUp_ = upward != 0;
    seekSteps_ = outcome.steps;
    stream_.reset();
    return answer("FM_Seek", Kind::SeekDone, FMS_CMD_SEEK, outcome.status, outcome.frequencyKHz,
                  outcome.steps * kSeekStepMs + answerDelayMs());
}

uint32_t StackSession::setSearchLevel(uint32_t level) {
    std::lock_guard<std::mutex> lock(mutex_);
    FMSIM_REQUIRE_POWER("FM_RssiSearchLevel");
    searchLevel_ = level;
    return answer("FM_RssiSearchLevel", Kind::Status, FMS_CMD_SET_RSSI_SEARCH_LEVEL, FMS_SUCCESSED,
                  level, answerDelayMs());
}

uint32_t StackSession::tune(uint32_t kHz) {
    std::lock_guard<std::mutex> lock(mutex_);
    FMSIM_REQUIRE_POWER("FM_Tune");
    const BandLimits limits = bandLimits(band_);
    if (kHz < limits.low || kHz > limits.high) return FMS_INVALID_PARAMETER;
    cancelSeek();
    // Drawn once and used twice, so that RDS timing and the answer start from the same tuning
    // time: 15 plus 2 to 8, or 17 to 23 ms without a slow fault.
    const uint32_t delay = kTuneDelayMs + answerDelayMs();
    tuneTo(kHz, Clock::now() + std::chrono::milliseconds(delay));
    return answer("FM_Tune", Kind::Status, FMS_CMD_TUNE, FMS_SUCCESSED, kHz, delay);
}

uint32_t StackSession::setVolume(int16_t level) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (refused("FM_SetVolume")) return FMS_FAILED;
    volume_ = static_cast<uint16_t>(level);
    return answer("FM_SetVolume", Kind::Status, FMS_CMD_SET_VOLUME, FMS_SUCCESSED, volume_,
                  answerDelayMs());
}

uint32_t StackSession::setMonoStereo(uint32_t mode) {
    std::lock_guard<std::mutex> lock(mutex_);
    FMSIM_REQUIRE_POWER("FM_SetMoSt");
    monoStereo_ = mode;
    return answer("FM_SetMoSt", Kind::Status, FMS_CMD_SET_MOST, FMS_SUCCESSED, mode,
                  answerDelayMs());
}

uint32_t StackSession::setAudioPath(uint32_t path) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (refused("FM_SetAudioPath")) return FMS_FAILED;
    audioPath_ = path;  // a routing switch: no answer to wait for
    return FMS_SUCCESSED;
}

uint32_t StackSession::setRds(uint32_t on) {
    std::lock_guard<std::mutex> lock(mutex_);
    FMSIM_REQUIRE_POWER("FM_SetRDS");
    const bool wasOn = rdsOn_;
    rdsOn_ = on != 0;
    // Only a change from off to on restarts the wait; repeated calls with RDS on would otherwise
    // keep pushing the next chunk back.
    if (rdsOn_ && !wasOn) rdsDue_ = Clock::now() + seconds(pacer_.secondsFor(nextChunk_));
    if (!rdsOn_) startFlood();  // a client switches RDS off first when it closes
    wake_.notify_all();
    return answer("FM_SetRDS", Kind::Status, FMS_CMD_SET_RDS, FMS_SUCCESSED, on, answerDelayMs());
}

uint32_t StackSession::setStereoBlend(uint32_t blend) {
    std::lock_guard<std::mutex> lock(mutex_);
    FMSIM_REQUIRE_POWER("FM_SetStereoBlend");
    stereoBlend_ = blend;
    return answer("FM_SetStereoBlend", Kind::Status, FMS_CMD_SET_STEREO_BLEND, FMS_SUCCESSED, blend,
                  answerDelayMs());
}

uint32_t StackSession::setAf(uint32_t af) {
    std::lock_guard<std::mutex> lock(mutex_);
    FMSIM_REQUIRE_POWER("FM_SetAF");
    af_ = af;
    return answer("FM_SetAF", Kind::Status, FMS_CMD_SET_AF, FMS_SUCCESSED, af, answerDelayMs());
}

uint32_t StackSession::withoutEffect(const char *entry) {
    std::lock_guard<std::mutex> lock(mutex_);
    return refused(entry) ? FMS_FAILED : FMS_SUCCESSED;
}

uint32_t StackSession::currentStatus(uint32_t status[3]) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (refused("FM_GetCurrentStatus")) return FMS_FAILED;
    if (status == nullptr) return FMS_INVALID_PARAMETER;
    const Clock::time_point now = Clock::now();
    uint32_t flags = 0;
    if (enabled_) flags |= kStatusFlagPowered;
    if (rdsOn_) flags |= kStatusFlagRds;
    if (seeking_) flags |= kStatusFlagSeeking;
    const Station *s = receiver_.stationAt(seekPosition(now));
    if (enabled_ && s != nullptr && monoStereo_ == 0 && (s->di & 1u)) flags |= kStatusFlagStereo;
    if (rdsFlowing()) flags |= kStatusFlagRdsSync;
    status[0] = seekPosition(now);
    status[1] = flags;
    status[2] = audioPath_;
    return FMS_SUCCESSED;
}

uint32_t StackSession::query(Query which) {
    std::lock_guard<std::mutex> lock(mutex_);
    struct Row {
        Query q;
        const char *entry;
        uint8_t command;
    };
    // A new Query value needs a row here and a case in the switch below, since the row found is
    // used straight away.
    static constexpr Row kRows[] = {
        {Query::Deemphasis, "FM_GetDemphMode", FMS_CMD_GET_DEEMPHASIS_MODE},
        {Query::SearchLevel, "FM_GetRSSISearchLevel", FMS_CMD_GET_RSSI_SEARCH_LEVEL},
        {Query::Rssi, "FM_RssiGet", FMS_CMD_GET_RSSI},
        {Query::MuteMode, "FM_GetMuteMode", FMS_CMD_GET_MUTE_MODE},
        {Query::MonoStereo, "FM_GetMoSt", FMS_CMD_GET_MOST},
        {Query::StereoBlend, "FM_GetMostBlend", FMS_CMD_GET_MOST_BLEND},
        {Query::BandMode, "FM_GetBandMode", FMS_CMD_GET_BAND_MODE},
        {Query::Frequency, "FM_GetCurrentFreq", FMS_CMD_GET_CURRENT_STATUS},
        {Query::Volume, "FM_GetVolume", FMS_CMD_GET_VOLUME},
        {Query::AfFrequency, "FM_GetAFFreq", FMS_CMD_GET_AF_FREQ},
    };
    const Row *row = std::find_if(std::begin(kRows), std::end(kRows),
                                  [&](const Row &r) { return r.q == which; });
    FMSIM_REQUIRE_POWER(row->entry);
    const Clock::time_point now = Clock::now();
    // The value is read when asked, not when delivered, so a change made in between does not show
    // in the answer.
    uint32_t value = 0;
    switch (which) {
        case Query::Deemphasis:
            value = deemphasis_;
            break;
        case Query::SearchLevel:
            value = searchLevel_;
            break;
        case Query::Rssi:
            value = receiver_.signalAt(seekPosition(now));
            break;
        case Query::MuteMode:
            value = muteCode_;
            break;
        case Query::MonoStereo:
            value = monoStereo_;
            break;
        case Query::StereoBlend:
            value = stereoBlend_;
            break;
        case Query::BandMode:
            value = band_;
            break;
        case Query::Frequency:
            value = seekPosition(now);
            break;
        case Query::Volume:
            value = volume_;
            break;
        case Query::AfFrequency:
            value = af_;
            break;
    }
    return answer(row->entry, Kind::Status, row->command, FMS_SUCCESSED, value, answerDelayMs());
}

#undef FMSIM_REQUIRE_POWER

// --- worker -------------------------------------------------------------------------------

void StackSession::deliver(const void *event) {
    // Call this without mutex_: the client may call an entry from its callback, and std::mutex is
    // not recursive.
    callback_(event);
}

void StackSession::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        const Clock::time_point now = Clock::now();
        const bool haveAnswer = !queue_.empty();
        const bool rds = rdsFlowing();
        if (!haveAnswer && !rds) {
            wake_.wait(lock);
            continue;
        }
        Clock::time_point due = haveAnswer ? queue_.top().due : Clock::time_point::max();
        const bool rdsFirst = rds && rdsDue_ < due;
        if (rdsFirst) due = rdsDue_;
        if (due > now) {
            wake_.wait_until(lock, due);
            continue;
        }

        if (rdsFirst) {
            stream_->take(nextChunk_, &chunk_);
            if (chunk_.empty()) continue;  // a replay sent once has ended
            FmStackRdsEvent ev{};
            ev.type = FMS_EVENT_RDS_DATA;
            ev.count = static_cast<uint16_t>(chunk_.size());
            ev.data = chunk_.data();
            nextChunk_ = pacer_.nextChunkBytes();
            rdsDue_ += seconds(pacer_.secondsFor(nextChunk_));
            if (rdsDue_ + kCatchUpLimit < now) rdsDue_ = now;  // after a stall, do not burst
            lock.unlock();
            deliver(&ev);
            lock.lock();
            continue;
        }

        const Pending p = queue_.top();
        queue_.pop();
        uint8_t status = p.status;
        switch (p.kind) {
            case Kind::Status:
                break;
            case Kind::PowerOn:
                if (status == FMS_SUCCESSED && !enabled_) {
                    enabled_ = true;
                    tuneTo(frequency_, now);
                }
                break;
            case Kind::PowerOff:
                enabled_ = false;
                rdsOn_ = false;
                cancelSeek();
                break;
            case Kind::SeekDone:
                if (!seeking_ || p.seekGeneration != seekGeneration_) continue;  // replaced
                seeking_ = false;
                tuneTo(p.value, now);
                break;
        }
        const FmStackCommandStatusEvent ev =
            fmstack::commandStatusEvent(p.command, status, p.value);
        lock.unlock();
        deliver(&ev);
        if (p.twice) deliver(&ev);
        lock.lock();
    }
}

// --- flood threads ------------------------------------------------------------------------

void StackSession::startFlood() {
    // Needs mutex_ held. Threads from an earlier switch-off are still running, so another one adds
    // none.
    if (stopping_ || !floodThreads_.empty()) return;
    // Each thread keeps the session alive while it runs, as the worker does.
    for (uint32_t n = 0; n < config_.faults.floodThreads; ++n)
        floodThreads_.emplace_back([self = shared_from_this()] { self->flood(); });
}

void StackSession::flood() {
    const FaultEvents events;  // each thread its own records
    // Cycles through the records until stop. This loop takes no lock, so the callback can run on
    // several flood threads and the worker at once.
    for (size_t i = 0; !floodStopping_.load(); i = (i + 1) % events.size())
        events.deliver(i, callback_);
}

}  // namespace fmsim
