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
// - RdsInit opens all three (session, wake event, pump) or none: what it made before a failure
//   is closed again, and the thread's last-error value says what failed.
#include <selvor.h>
#include <tavrin.h>

#include <atomic>
#include <export_guard.hpp>
#include <mutex>
#include <platform.hpp>
#include <process_end.hpp>
#include <system_error>
#include <thread>

#include "pump_faults.hpp"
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
        // The process ends on Windows: the pump is gone already and cannot be joined. A
        // std::thread still joinable at its destruction ends the process, so let it go.
        if (platform::processEnding()) {
            if (pump.joinable()) pump.detach();
            return;
        }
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

// What RdsInit has made so far, closed again unless it is handed on: the session first, so
// that selvor no longer sets the event when the event goes.
class Opening {
  public:
    explicit Opening(FmHandle session) : session_(session) {}
    ~Opening() { close(); }
    Opening(const Opening &) = delete;
    Opening &operator=(const Opening &) = delete;

    platform::EventHandle event() const { return event_; }
    void setEvent(platform::EventHandle event) { event_ = event; }
    // The pump owns both from here on.
    void handOver() {
        session_ = nullptr;
        event_ = nullptr;
    }
    void close() {
        if (session_ != nullptr) FMClose(session_);
        if (event_ != nullptr) platform::closeEvent(event_);
        handOver();
    }

  private:
    FmHandle session_;
    platform::EventHandle event_ = nullptr;
};

platform::EventHandle createWakeEvent() {
    return faults::wakeEventRefused() ? nullptr : platform::createEvent();
}

std::thread startPump(FmHandle session, platform::EventHandle event) {
    if (faults::pumpThreadRefused())
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    return std::thread(notificationPump, session, event);
}

// Closes what a failed RdsInit made, then leaves the reason as the last-error value.
void *failOpening(Opening &opening, uint32_t error) {
    opening.close();
    platform::setLastError(error);
    return nullptr;
}

}  // namespace
}  // namespace tavrin

using namespace tavrin;

extern "C" TAVRIN_API void *RdsInit(void) {
    const auto failed = []() -> void * {
        platform::setLastError(FM_ERROR_GEN_FAILURE);
        return nullptr;
    };
    return fmexport::guarded(failed, [&]() -> void * {
        Binding &b = binding();
        if (onPumpThread) {
            // From inside the callback: the session is in use right here and cannot be reopened.
            if (b.phase.load() == Phase::Open) return sessionHandle();
            platform::setLastError(FM_ERROR_ALREADY_ATTACHED);
            return nullptr;
        }
        std::lock_guard<std::mutex> guard(b.lifecycle);
        if (b.phase.load() == Phase::Open) return sessionHandle();
        joinEndedPump(b);  // a pump that closes the session itself finishes that first

        FmHandle session = FMOpen(0);
        if (session == nullptr) return nullptr;  // with FMOpen's last-error value
        Opening opening(session);
        opening.setEvent(createWakeEvent());
        if (opening.event() == nullptr) return failOpening(opening, RDS_ERROR_NO_WAKE_EVENT);
        FMRegisterEvent(session, opening.event());

        // Open before the pump starts: a callback on it may already call RdsExit.
        b.stopRequested.store(false);
        b.pumpClosesSession.store(false);
        setWakeEvent(opening.event());
        setSessionHandle(session);
        b.phase.store(Phase::Open, std::memory_order_release);
        try {
            b.pump = startPump(session, opening.event());
        } catch (const std::system_error &) {
            // No pump ran, and RdsExit waits for the lock: nobody saw the open state.
            b.phase.store(Phase::Closed, std::memory_order_release);
            setSessionHandle(nullptr);
            setWakeEvent(nullptr);
            return failOpening(opening, RDS_ERROR_NO_PUMP_THREAD);
        }
        opening.handOver();
        return session;
    });
}

extern "C" TAVRIN_API int32_t RdsExit(void) {
    return fmexport::guarded(-1, [&]() -> int32_t {
        Binding &b = binding();
        rdsState().clientCallback.store(nullptr);
        if (onPumpThread) {
            Phase open = Phase::Open;
            if (!b.phase.compare_exchange_strong(open, Phase::Closing)) return -1;
            b.pumpClosesSession.store(true);
            b.stopRequested.store(true, std::memory_order_release);
            return 0;
        }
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
    });
}
