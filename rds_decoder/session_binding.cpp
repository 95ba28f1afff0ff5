// RdsInit and RdsExit: tavrin opens selvor's FM session for its client and runs the pump, the
// one thread of tavrin, which fetches the session's notifications and feeds the decoder.
//
// Lifecycle rules that keep the pump and the session apart:
// - RdsExit stops the pump and joins it before it closes the session, so the pump is never
//   inside FMGetNotification or the decoder while the session goes away; a callback that is
//   running finishes first.
// - RdsExit from inside the client callback (on the pump itself) cannot join its own thread:
//   it marks the library closed and returns 0; the pump finishes the record in hand, closes
//   the session itself and ends. The next RdsInit or RdsExit joins that thread first.
// - A second RdsInit while open keeps the open session and its pump and returns the handle.
#include <selvor.h>
#include <tavrin.h>

#include <atomic>
#include <mutex>
#include <platform.hpp>
#include <system_error>
#include <thread>

#include "rds_state.hpp"
#include "station_events.hpp"

namespace tavrin {
namespace {

// Pause after a failed wait, so that a broken event cannot make the pump spin.
constexpr uint32_t kFailedWaitPauseMs = 10;

enum class Phase { Closed, Open, Closing };

struct Binding {
    std::mutex lifecycle;  // serialises RdsInit and RdsExit from client threads
    std::thread pump;      // guarded by lifecycle
    std::atomic<Phase> phase{Phase::Closed};
    std::atomic<bool> stopRequested{false};      // the pump ends at its next check
    std::atomic<bool> pumpClosesSession{false};  // set by RdsExit from inside the pump

    ~Binding() {
        // A client that unloads without RdsExit: end the pump before its code goes away.
        stopRequested.store(true);
        if (platform::EventHandle e = wakeEvent()) platform::setEvent(e);
        if (pump.joinable() && pump.get_id() != std::this_thread::get_id()) pump.join();
        if (pump.joinable()) pump.detach();
    }
};

Binding &binding() {
    static Binding b;
    return b;
}

thread_local bool onPumpThread = false;

bool stopping() {
    return binding().stopRequested.load(std::memory_order_acquire);
}

// Fetches and processes records until the queue is empty: records queued while the pump was
// busy are taken at the same wake-up instead of waiting, and ageing out, behind later ones.
void drainQueue(FmHandle session) {
    while (!stopping()) {
        FmNotification *record = nullptr;
        FMGetNotification(session, &record);
        if (record == nullptr) return;
        setLastKind(static_cast<int32_t>(record->kind));
        if (record->kind == FmNotifyFrequency) {
            onFrequencyChange(record->frequency, record->reason);
        } else if (record->kind == FmNotifyRdsGroups) {
            onGroupBatch(record->groups, record->groupCount);
        }
    }
}

void closeSession(FmHandle session, platform::EventHandle event) {
    FMClose(session);
    if (event != nullptr) platform::closeEvent(event);
    setSessionHandle(nullptr);
}

void notificationPump(FmHandle session, platform::EventHandle event) {
    onPumpThread = true;
    while (!stopping() && event != nullptr) {
        uint32_t result = platform::waitEvent(event, platform::kInfinite);
        if (stopping()) break;
        if (result != platform::kWaitObject0) {
            platform::sleepMs(kFailedWaitPauseMs);
            continue;
        }
        drainQueue(session);
    }
    Binding &b = binding();
    if (b.pumpClosesSession.exchange(false)) {
        setWakeEvent(nullptr);
        closeSession(session, event);
        b.phase.store(Phase::Closed, std::memory_order_release);
    }
}

// Joins a pump that ended, or is ending, on its own; lifecycle held, never on the pump.
void joinEndedPump(Binding &b) {
    if (b.pump.joinable()) b.pump.join();
}

}  // namespace
}  // namespace tavrin

using namespace tavrin;

extern "C" TAVRIN_API void *RdsInit(void) {
    Binding &b = binding();
    if (onPumpThread) {
        // From inside the callback: the session is in use right here and cannot be reopened.
        return b.phase.load() == Phase::Open ? sessionHandle() : nullptr;
    }
    try {
        std::lock_guard<std::mutex> guard(b.lifecycle);
        if (b.phase.load() == Phase::Open) return sessionHandle();
        joinEndedPump(b);  // a pump that closes the session itself finishes that first

        FmHandle session = FMOpen(0);
        if (session == nullptr) return nullptr;
        platform::EventHandle event = platform::createEvent();
        FMRegisterEvent(session, event);
        b.stopRequested.store(false);
        b.pumpClosesSession.store(false);
        setWakeEvent(event);
        setSessionHandle(session);
        b.phase.store(Phase::Open, std::memory_order_release);
        try {
            b.pump = std::thread(notificationPump, session, event);
        } catch (const std::system_error &) {
            // No pump: nothing is decoded, as when the thread cannot be started on a handset;
            // the session stays open for the client.
        }
        return session;
    } catch (...) {
        return nullptr;
    }
}

extern "C" TAVRIN_API int32_t RdsExit(void) {
    Binding &b = binding();
    rdsState().clientCallback.store(nullptr);
    if (onPumpThread) {
        Phase open = Phase::Open;
        if (!b.phase.compare_exchange_strong(open, Phase::Closing)) return -1;
        b.pumpClosesSession.store(true);
        b.stopRequested.store(true, std::memory_order_release);
        return 0;
    }
    try {
        std::lock_guard<std::mutex> guard(b.lifecycle);
        Phase open = Phase::Open;
        if (!b.phase.compare_exchange_strong(open, Phase::Closing)) {
            joinEndedPump(b);  // a pump that closes the session itself finishes that first
            return -1;
        }
        b.stopRequested.store(true, std::memory_order_release);
        platform::EventHandle event = takeWakeEvent();
        if (event != nullptr) platform::setEvent(event);
        if (b.pump.joinable()) b.pump.join();
        closeSession(sessionHandle(), event);
        b.phase.store(Phase::Closed, std::memory_order_release);
        return 0;
    } catch (...) {
        return -1;
    }
}
