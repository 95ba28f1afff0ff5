#include "sdr_session.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <rds_batch.hpp>
#include <string>
#include <vector>

#include "sound_level.hpp"
#include "tuner_coverage.hpp"

namespace fmsdr {
namespace {

// This stack's signal scale is the chain's 0 to 100; a seek goes on past a station weaker
// than the search level.
constexpr uint32_t kMaxLevel = 100;
constexpr uint32_t kDefaultSearchLevel = 30;
// De-emphasis modes: 0 none, 1 50 us (Europe and most of the world), 2 75 us (the Americas).
constexpr uint32_t kDeemphasisUs[] = {0, 50, 75};
constexpr uint32_t kDefaultDeemphasis = 1;
// A seek steps by a channel of the 100 kHz raster.
constexpr uint32_t kRasterKHz = 100;
// How often the radio thread looks at the state while the source sends nothing.
constexpr auto kReadWait = std::chrono::milliseconds(50);
// A block of samples handed to the chain at once, as a part of a second.
constexpr uint32_t kBlocksPerSecond = 100;
// Samples a tuner still sends from before a retune: read away after each.
constexpr uint32_t kRetuneSettleMs = 30;
// A seek judges a channel after this much of it, and stays on one above the search level at
// most this long for the pilot or RDS to show.
constexpr uint32_t kSeekJudgeMs = 20;
constexpr uint32_t kSeekDwellMs = 300;
// A seek stops only where the carrier sits this close to the channel's centre: a station
// 100 kHz away shows its pilot and RDS at the channel's edge as well, off by tens of kHz. A
// dongle's crystal is off by 10 kHz at most at 100 ppm.
constexpr int32_t kSeekCentredHz = 25000;
// A seek on a source that sends nothing for this long fails.
constexpr auto kSeekStall = std::chrono::seconds(5);
// An RSSI query waits at most this long for a reading of the frequency just tuned.
constexpr auto kReadingWait = std::chrono::milliseconds(500);
constexpr const char *kDiagnosticPrefix = "FMS_API (SDR): ";

// Callbacks in progress on this thread: a stop from inside one does not wait for itself.
thread_local size_t tDeliveries = 0;

uint32_t samplesIn(uint32_t rateHz, uint32_t ms) {
    return static_cast<uint32_t>(static_cast<uint64_t>(rateHz) * ms / 1000);
}

uint32_t onRaster(uint32_t kHz, fmstack::BandLimits limits) {
    const uint32_t rounded = (kHz + kRasterKHz / 2) / kRasterKHz * kRasterKHz;
    return std::clamp(rounded, limits.low, limits.high);
}

}  // namespace

// The radio thread's record of the seek it runs.
struct SdrSession::SeekRun {
    bool active = false;
    uint64_t generation = 0;
    bool upward = true;
    uint32_t level = 0;
    fmstack::BandLimits limits{};
    uint32_t from = 0;
    uint32_t at = 0;     // the channel being judged
    uint64_t heard = 0;  // samples of it processed
    Clock::time_point lastSamples{};
};

SdrSession::SdrSession(std::shared_ptr<IqSource> source, std::shared_ptr<AudioSink> sink,
                       std::unique_ptr<SignalChain> chain, FmStackCallback callback)
    : source_(std::move(source)),
      sink_(std::move(sink)),
      chain_(std::move(chain)),
      callback_(callback),
      frequency_(fmstack::kBand0.low),
      deemphasis_(kDefaultDeemphasis),
      searchLevel_(kDefaultSearchLevel) {
    frequency_ = std::clamp(frequency_, source_->coverage().lowKHz, source_->coverage().highKHz);
}

SdrSession::~SdrSession() {
    stop();
}

void SdrSession::start() {
    source_->resume();
    // The threads keep the session alive while they run, should it be stopped from inside the
    // callback on one of them.
    worker_ = std::thread([self = shared_from_this()] { self->runJobs(); });
    radio_ = std::thread([self = shared_from_this()] { self->runRadio(); });
}

void SdrSession::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        jobs_.clear();  // answers still pending are dropped
        ++seekGeneration_;
    }
    wake_.notify_all();
    source_->interrupt();  // a read waiting for samples returns
    for (std::thread *t : {&worker_, &radio_}) {
        if (!t->joinable()) continue;
        if (t->get_id() == std::this_thread::get_id()) {
            t->detach();  // stopped from the callback: the loop ends when it returns
        } else {
            t->join();
        }
    }
    std::unique_lock<std::mutex> lock(mutex_);
    wake_.wait(lock, [&] { return deliveries_ <= tDeliveries; });
}

// --- with mutex_ held ----------------------------------------------------------------------

void SdrSession::post(Job job) {
    if (stopping_) return;
    jobs_.push_back(std::move(job));
    wake_.notify_all();
}

fmstack::BandLimits SdrSession::band() const {
    const fmstack::BandLimits b = fmstack::stackBand(band_);
    const Coverage c = source_->coverage();
    return {std::max(b.low, c.lowKHz), std::min(b.high, c.highKHz)};
}

void SdrSession::cancelSeek() {
    seeking_ = false;
    ++seekGeneration_;
    wake_.notify_all();
}

bool SdrSession::rdsWanted() const {
    return enabled_ && rdsOn_ && !seeking_ && !sourceEnded_;
}

// --- entries ---------------------------------------------------------------------------------

#define FMSDR_REQUIRE_POWER() \
    if (!enabled_) return FMS_FAILED_FM_NOT_ON

uint32_t SdrSession::enable() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (enabled_) {
        post([this] { answer(FMS_CMD_POWER_ON, FMS_FM_ALREADY_ON, 0); });
        return FMS_PENDING;
    }
    // Power-on tunes within the band; a band the source does not reach leaves the frequency
    // where the source is.
    const fmstack::BandLimits limits = band();
    if (limits.low <= limits.high && (frequency_ < limits.low || frequency_ > limits.high))
        frequency_ = limits.low;
    enabled_ = true;
    ++tuneGeneration_;
    wake_.notify_all();  // the radio thread starts reading
    post([this] { answer(FMS_CMD_POWER_ON, FMS_SUCCESSED, 0); });
    return FMS_PENDING;
}

uint32_t SdrSession::disable() {
    std::lock_guard<std::mutex> lock(mutex_);
    cancelSeek();
    enabled_ = false;
    rdsOn_ = false;
    post([this] { answer(FMS_CMD_POWER_OFF, FMS_SUCCESSED, 0); });
    return FMS_PENDING;
}

uint32_t SdrSession::mute(uint32_t mode) {
    std::lock_guard<std::mutex> lock(mutex_);
    FMSDR_REQUIRE_POWER();
    // Code 0 is muted on every handset model, 1 sound on; 2 is taken as sound on, as most
    // handsets send it.
    muteCode_ = mode;
    post([this, mode] { answer(FMS_CMD_SET_MUTE, FMS_SUCCESSED, mode); });
    return FMS_PENDING;
}

uint32_t SdrSession::setBand(uint8_t band) {
    std::lock_guard<std::mutex> lock(mutex_);
    FMSDR_REQUIRE_POWER();
    if (band >= fmstack::kBandCount) return FMS_INVALID_PARAMETER;
    // A band the source does not reach is taken all the same, so that a client's band across
    // both comes up: nothing in it tunes, and a seek in it ends at once at its edge, from
    // where selvor carries it over into the other band.
    band_ = band;
    const fmstack::BandLimits limits = this->band();
    cancelSeek();
    if (limits.low <= limits.high && (frequency_ < limits.low || frequency_ > limits.high)) {
        frequency_ = limits.low;
        ++tuneGeneration_;
    }
    post([this, band] { answer(FMS_CMD_SET_BAND, FMS_SUCCESSED, band); });
    return FMS_PENDING;
}

uint32_t SdrSession::setDeemphasis(uint8_t mode) {
    std::lock_guard<std::mutex> lock(mutex_);
    FMSDR_REQUIRE_POWER();
    if (mode >= std::size(kDeemphasisUs)) return FMS_INVALID_PARAMETER;
    deemphasis_ = mode;
    post([this, mode] { answer(FMS_CMD_SET_DEEMPHASIS_MODE, FMS_SUCCESSED, mode); });
    return FMS_PENDING;
}

uint32_t SdrSession::seek(uint32_t stop, uint32_t upward) {
    std::lock_guard<std::mutex> lock(mutex_);
    FMSDR_REQUIRE_POWER();
    if (stop != 0) {
        if (!seeking_) return FMS_SUCCESSED;  // nothing to stop
        cancelSeek();
        const fmstack::BandLimits limits = band();
        const uint32_t kHz = limits.low <= limits.high ? onRaster(seekAt_, limits) : frequency_;
        frequency_ = kHz;
        ++tuneGeneration_;
        post([this, kHz] { answer(FMS_CMD_SEEK, FMS_SEEK_STOPPED, kHz); });
        return FMS_PENDING;
    }
    cancelSeek();  // a new seek replaces a running one
    seeking_ = true;
    seekUpward_ = upward != 0;
    seekAt_ = frequency_;
    return FMS_PENDING;
}

uint32_t SdrSession::setSearchLevel(uint32_t level) {
    std::lock_guard<std::mutex> lock(mutex_);
    FMSDR_REQUIRE_POWER();
    if (level > kMaxLevel) return FMS_INVALID_PARAMETER;
    searchLevel_ = level;
    post([this, level] { answer(FMS_CMD_SET_RSSI_SEARCH_LEVEL, FMS_SUCCESSED, level); });
    return FMS_PENDING;
}

uint32_t SdrSession::tune(uint32_t kHz) {
    std::lock_guard<std::mutex> lock(mutex_);
    FMSDR_REQUIRE_POWER();
    const fmstack::BandLimits limits = band();
    if (kHz < limits.low || kHz > limits.high) return FMS_INVALID_PARAMETER;
    cancelSeek();
    frequency_ = kHz;
    ++tuneGeneration_;
    post([this, kHz] {
        {
            // A chunk of the old frequency on its way to the client arrives before the answer.
            std::unique_lock<std::mutex> l(mutex_);
            wake_.wait(l, [&] { return !delivering_ || stopping_; });
        }
        answer(FMS_CMD_TUNE, FMS_SUCCESSED, kHz);
    });
    return FMS_PENDING;
}

uint32_t SdrSession::setVolume(int16_t level) {
    std::lock_guard<std::mutex> lock(mutex_);
    volume_ = static_cast<uint16_t>(level);
    post([this, word = volume_] { answer(FMS_CMD_SET_VOLUME, FMS_SUCCESSED, word); });
    return FMS_PENDING;
}

uint32_t SdrSession::setMonoStereo(uint32_t mode) {
    std::lock_guard<std::mutex> lock(mutex_);
    FMSDR_REQUIRE_POWER();
    // 0 is stereo where the station sends it, any other value mono.
    monoStereo_ = mode;
    post([this, mode] { answer(FMS_CMD_SET_MOST, FMS_SUCCESSED, mode); });
    return FMS_PENDING;
}

uint32_t SdrSession::setRds(uint32_t on) {
    std::lock_guard<std::mutex> lock(mutex_);
    FMSDR_REQUIRE_POWER();
    rdsOn_ = on != 0;
    post([this, on] { answer(FMS_CMD_SET_RDS, FMS_SUCCESSED, on); });
    return FMS_PENDING;
}

uint32_t SdrSession::currentStatus(uint32_t status[3]) {
    if (status == nullptr) return FMS_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(mutex_);
    uint32_t flags = 0;
    if (enabled_) flags |= fmstack::kStatusFlagPowered;
    if (rdsOn_) flags |= fmstack::kStatusFlagRds;
    if (seeking_) flags |= fmstack::kStatusFlagSeeking;
    if (rdsWanted()) flags |= fmstack::kStatusFlagRdsSync;
    if (enabled_ && !seeking_ && stereo_ && measuredGeneration_ == tuneGeneration_)
        flags |= fmstack::kStatusFlagStereo;
    status[0] = frequency_;
    status[1] = flags;
    status[2] = 0;  // one audio path: the sink of the setting
    return FMS_SUCCESSED;
}

uint32_t SdrSession::query(Query which) {
    if (which == Query::StereoBlend || which == Query::AfFrequency) return FMS_FAILED;
    std::lock_guard<std::mutex> lock(mutex_);
    FMSDR_REQUIRE_POWER();
    switch (which) {
        case Query::Deemphasis:
            post(
                [this, v = deemphasis_] { answer(FMS_CMD_GET_DEEMPHASIS_MODE, FMS_SUCCESSED, v); });
            break;
        case Query::Rssi:
            post([this] {
                uint32_t strength = 0;
                {
                    // The reading of the frequency tuned, once the chain has heard it.
                    std::unique_lock<std::mutex> l(mutex_);
                    wake_.wait_for(l, kReadingWait, [&] {
                        return stopping_ || seeking_ || sourceEnded_ ||
                               measuredGeneration_ == tuneGeneration_;
                    });
                    strength = measuredGeneration_ == tuneGeneration_ ? strength_ : 0;
                }
                answer(FMS_CMD_GET_RSSI, FMS_SUCCESSED, strength);
            });
            break;
        case Query::SearchLevel:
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
            post([this, v = frequency_] { answer(FMS_CMD_GET_CURRENT_STATUS, FMS_SUCCESSED, v); });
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

#undef FMSDR_REQUIRE_POWER

// --- delivery and the worker -----------------------------------------------------------------

void SdrSession::deliver(const void *event, const std::function<bool()> &ready) {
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

void SdrSession::answer(uint8_t command, uint8_t status, uint32_t value) {
    const FmStackCommandStatusEvent ev = fmstack::commandStatusEvent(command, status, value);
    deliver(&ev);
}

void SdrSession::runJobs() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
        if (stopping_) return;
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        job();
        lock.lock();
    }
}

// --- the radio thread ------------------------------------------------------------------------

void SdrSession::applyFrequency(uint32_t kHz) {
    const int64_t hz = static_cast<int64_t>(kHz) * 1000;
    if (source_->retunable()) {
        // The tuner sits above the station, away from its own DC spike.
        chain_->setOffset(-static_cast<int32_t>(kTunerOffsetHz));
        std::string error;
        if (!source_->retune(static_cast<uint32_t>(hz + kTunerOffsetHz), &error))
            std::fprintf(stderr, "%s%s\n", kDiagnosticPrefix, error.c_str());
    } else {
        chain_->setOffset(static_cast<int32_t>(hz - source_->centreHz()));
    }
    chain_->reset();
}

void SdrSession::sourceFailed(const std::string &why) {
    std::fprintf(stderr, "%sthe source stopped: %s\n", kDiagnosticPrefix, why.c_str());
    std::lock_guard<std::mutex> lock(mutex_);
    sourceEnded_ = true;
    wake_.notify_all();
}

void SdrSession::endSeek(SeekRun &run, uint8_t status, uint32_t kHz) {
    run.active = false;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!seeking_ || seekGeneration_ != run.generation) return;  // stopped or replaced
    seeking_ = false;
    frequency_ = kHz;
    ++tuneGeneration_;
    post([this, status, kHz] { answer(FMS_CMD_SEEK, status, kHz); });
}

void SdrSession::stepSeek(SeekRun &run, size_t samples) {
    const uint32_t rate = source_->sampleRate();
    run.heard += samples;
    if (run.heard < samplesIn(rate, kSeekJudgeMs)) return;
    const uint32_t strength = chain_->signalStrength();
    // A strong signal alone may be noise or a neighbour's edge: a station shows its pilot or
    // its RDS as well, on a carrier at the channel's centre.
    const bool centred = std::abs(chain_->carrierOffsetHz()) <= kSeekCentredHz;
    if (strength >= run.level && centred && (chain_->pilotLocked() || chain_->rdsSynchronised())) {
        endSeek(run, FMS_SEEK_SUCCESSED, run.at);
        return;
    }
    if (strength >= run.level && run.heard < samplesIn(rate, kSeekDwellMs)) return;
    const uint32_t next = run.upward ? run.at + kRasterKHz : run.at - kRasterKHz;
    if (run.upward ? next > run.limits.high : next < run.limits.low || run.at < kRasterKHz) {
        endSeek(run, FMS_SEEK_REACHED_BAND_LIMIT, run.upward ? run.limits.high : run.limits.low);
        return;
    }
    run.at = next;
    run.heard = 0;
    std::lock_guard<std::mutex> lock(mutex_);
    if (seekGeneration_ == run.generation) seekAt_ = next;
}

void SdrSession::runRadio() {
    const uint32_t rate = source_->sampleRate();
    chain_->configure(rate);
    std::vector<std::complex<float>> iq(std::max<uint32_t>(rate / kBlocksPerSecond, 1024));
    ChainOutput out;
    fmstack::RdsBatch batch;
    SeekRun run;
    uint64_t appliedGeneration = ~uint64_t{0};
    uint32_t appliedKHz = 0;
    uint32_t appliedDeemphasis = ~0u;
    bool appliedMono = false;
    chain_->setForceMono(false);
    uint64_t settle = 0;
    bool ended = false;
    while (true) {
        uint64_t generation = 0;
        uint32_t target = 0;
        uint32_t deemphasis = 0;
        bool rds = false;
        SoundLevel level;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // Off, or on a source that has failed: nothing to read.
            wake_.wait(lock, [&] { return stopping_ || (enabled_ && !sourceEnded_); });
            if (stopping_) return;
            if (seeking_ && (!run.active || run.generation != seekGeneration_)) {
                const fmstack::BandLimits limits = band();
                if (limits.low > limits.high) {
                    // The source reaches none of the band: at its edge at once.
                    const fmstack::BandLimits whole = fmstack::stackBand(band_);
                    run.active = true;
                    run.generation = seekGeneration_;
                    lock.unlock();
                    endSeek(run, FMS_SEEK_REACHED_BAND_LIMIT, seekUpward_ ? whole.high : whole.low);
                    continue;
                }
                run = SeekRun{true,       seekGeneration_, seekUpward_, searchLevel_, limits,
                              frequency_, frequency_,      0,           Clock::now()};
                // The first channel judged is the next one of the raster.
                const uint32_t from = onRaster(frequency_, limits);
                const bool atEdge =
                    seekUpward_ ? from + kRasterKHz > limits.high : from < limits.low + kRasterKHz;
                run.at = seekUpward_ ? from + kRasterKHz : from - kRasterKHz;
                if (atEdge) {
                    lock.unlock();
                    endSeek(run, FMS_SEEK_REACHED_BAND_LIMIT,
                            seekUpward_ ? limits.high : limits.low);
                    continue;
                }
                seekAt_ = run.at;
            }
            if (!seeking_) run.active = false;
            generation = tuneGeneration_;
            target = run.active ? run.at : frequency_;
            deemphasis = deemphasis_;
            rds = rdsOn_;
            level.volume = volume_;
            level.muted = muteCode_ == 0;
            level.mono = monoStereo_ != 0;
        }
        if (deemphasis != appliedDeemphasis) {
            chain_->setDeemphasis(kDeemphasisUs[deemphasis]);
            appliedDeemphasis = deemphasis;
        }
        if (level.mono != appliedMono) {
            chain_->setForceMono(level.mono);
            appliedMono = level.mono;
        }
        if (target != appliedKHz || (!run.active && generation != appliedGeneration)) {
            if (target != appliedKHz) {
                applyFrequency(target);
                settle = source_->retunable() ? samplesIn(rate, kRetuneSettleMs) : 0;
            }
            appliedKHz = target;
            appliedGeneration = generation;
            batch.clear();  // another station's
        }
        std::string error;
        const size_t n = source_->read(iq, kReadWait, &error);
        if (!error.empty() && !ended) {
            ended = true;
            sourceFailed(error);
            if (run.active) endSeek(run, FMS_FAILED, run.from);
            continue;
        }
        const Clock::time_point now = Clock::now();
        if (n == 0) {
            if (run.active && now - run.lastSamples > kSeekStall)
                endSeek(run, FMS_FAILED, run.from);
            continue;
        }
        run.lastSamples = now;
        if (settle > 0) {
            settle -= std::min<uint64_t>(settle, n);
            continue;
        }
        out.clear();
        chain_->process(std::span<const std::complex<float>>(iq.data(), n), out);
        if (run.active) {
            stepSeek(run, n);
            if (!run.active) appliedGeneration = ~uint64_t{0};  // found: the station's own now
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (!seeking_ && tuneGeneration_ != appliedGeneration && frequency_ == appliedKHz) {
                    // The seek ended on the channel the chain hears: keep what it has locked.
                    appliedGeneration = tuneGeneration_;
                }
                strength_ = chain_->signalStrength();
                pilot_ = chain_->pilotLocked();
                rdsSync_ = chain_->rdsSynchronised();
                stereo_ = chain_->stereo();
                measuredGeneration_ = appliedGeneration;
            }
            wake_.notify_all();
            continue;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            strength_ = chain_->signalStrength();
            pilot_ = chain_->pilotLocked();
            rdsSync_ = chain_->rdsSynchronised();
            stereo_ = chain_->stereo();
            measuredGeneration_ = appliedGeneration;
        }
        wake_.notify_all();
        if (rds) {
            batch.add(now, [&](std::vector<uint8_t> &bytes) {
                for (const RdsGroup &g : out.groups) {
                    for (const RdsBlock &b : g) {
                        bytes.push_back(static_cast<uint8_t>(b.data >> 8));
                        bytes.push_back(static_cast<uint8_t>(b.data & 0xFF));
                        bytes.push_back(b.status);
                    }
                }
            });
        }
        if (batch.due(now)) {
            FmStackRdsEvent ev{};
            ev.type = FMS_EVENT_RDS_DATA;
            ev.count = static_cast<uint16_t>(batch.bytes().size());
            ev.data = batch.bytes().data();
            bool delivered = false;
            deliver(&ev, [&] {
                if (!rdsWanted() || tuneGeneration_ != appliedGeneration) return false;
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
        }
        if (sink_ && !out.sound.empty()) {
            applyLevel(level, out.sound);
            sink_->write(out.sound);
        }
    }
}

}  // namespace fmsdr
