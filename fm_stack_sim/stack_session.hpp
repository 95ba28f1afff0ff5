// One session of the simulated stack: the receiver's state, the worker thread that answers
// requests and streams RDS, and the semantics of each entry.
//
// Threads: the entries may be called from any thread, also from inside the callback, which
// the worker thread (and the flood threads of flood:N) run with no lock held. stop() ends
// them; when called from another thread it waits for them, so that nothing is delivered once
// it returns.
#pragma once

#include <fms_api.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <queue>
#include <random>
#include <thread>
#include <vector>

#include "rds_stream.hpp"
#include "receiver.hpp"
#include "sim_config.hpp"
#include "sim_constants.hpp"
#include "stack_query.hpp"

namespace fmsim {

using Clock = std::chrono::steady_clock;

class StackSession : public std::enable_shared_from_this<StackSession> {
  public:
    StackSession(const SimConfig &config, StationList stations, FmStackCallback callback);
    ~StackSession();
    StackSession(const StackSession &) = delete;
    StackSession &operator=(const StackSession &) = delete;

    void start();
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
    uint32_t setAudioPath(uint32_t path);
    uint32_t setRds(uint32_t on);
    uint32_t setStereoBlend(uint32_t blend);
    uint32_t setAf(uint32_t af);
    uint32_t currentStatus(uint32_t status[3]);
    // An entry that changes nothing here: refused on request, otherwise successed.
    uint32_t withoutEffect(const char *entry);
    // RBDS and the pause settings concern other markets and AF jumps; this stack accepts and
    // ignores them.
    uint32_t setRdsRbds(uint32_t) { return withoutEffect("FM_SetRdsRbds"); }
    uint32_t setPauseDuration(uint32_t) { return withoutEffect("FM_SetPauseDuration"); }
    uint32_t setPauseLevel(uint32_t) { return withoutEffect("FM_SetPauseLevel"); }
    uint32_t audioEnable() { return withoutEffect("FM_AudioEnable"); }
    // The queries: each answers with a command-status event carrying the value.
    using Query = fmstack::Query;
    uint32_t query(Query which);

  private:
    enum class Kind { Status, PowerOn, PowerOff, SeekDone };
    struct Pending {
        Clock::time_point due;
        uint64_t order;
        Kind kind;
        uint8_t command;
        uint8_t status;
        uint32_t value;
        uint64_t seekGeneration;
        bool twice;  // delivered a second time straight after the first
        bool operator>(const Pending &o) const {
            return due != o.due ? due > o.due : order > o.order;
        }
    };

    // All below with mutex_ held.
    bool refused(const char *entry) const;
    // Queues the answer to an accepted request, unless the entry is silenced; a failing
    // entry answers status 1, a late one later than the answers of later requests. Returns
    // FMS_PENDING.
    uint32_t answer(const char *entry, Kind kind, uint8_t command, uint8_t status, uint32_t value,
                    uint32_t delayMs);
    uint32_t answerDelayMs();
    void tuneTo(uint32_t kHz, Clock::time_point settled);
    void cancelSeek();
    uint32_t seekPosition(Clock::time_point now) const;
    bool rdsFlowing() const;

    // Worker thread.
    void run();
    void deliver(const void *event);
    // Flood threads: started when RDS goes off, until stop().
    void startFlood();
    void flood();

    const SimConfig config_;
    const ReceiverModel receiver_;
    const FmStackCallback callback_;

    std::mutex mutex_;
    std::condition_variable wake_;
    // Guarded by mutex_: everything from here to the next comment.
    bool stopping_ = false;
    bool enabled_ = false;
    uint32_t band_ = 0;
    uint32_t frequency_ = kPowerOnFrequency;
    uint32_t muteCode_ = 0;
    uint16_t volume_ = 0;
    uint32_t deemphasis_ = 0;
    uint32_t searchLevel_;
    uint32_t monoStereo_ = 0;
    uint32_t stereoBlend_ = 0;
    uint32_t af_ = 0;
    uint32_t audioPath_ = 0;
    bool rdsOn_ = false;
    bool seeking_ = false;
    uint64_t seekGeneration_ = 0;
    Clock::time_point seekStart_;
    uint32_t seekFrom_ = 0;
    bool seekUp_ = true;
    uint32_t seekSteps_ = 0;
    std::unique_ptr<RdsStream> stream_;  // the tuned station's RDS; none without RDS
    Clock::time_point rdsDue_;
    size_t nextChunk_ = 0;
    RdsPacer pacer_;
    uint32_t streamSeed_;
    std::priority_queue<Pending, std::vector<Pending>, std::greater<Pending>> queue_;
    uint64_t order_ = 0;
    Clock::time_point lastAnswerDue_;
    std::mt19937 rng_;
    std::vector<std::thread> floodThreads_;
    // Touched only by the worker thread.
    std::vector<uint8_t> chunk_;
    std::thread worker_;
    // Read by the flood threads at every event.
    std::atomic<bool> floodStopping_{false};
};

}  // namespace fmsim
