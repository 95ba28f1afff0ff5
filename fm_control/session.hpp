// The one FM session of the process; its address is the handle that FMOpen returns.
#pragma once

#include "library_state.hpp"
#include "stack_entries.hpp"

#include <platform.hpp>
#include <selvor.h>

#include <atomic>
#include <cstdint>
#include <deque>

namespace selvor {

class FmSession {
public:
    FmSession(platform::ModuleHandle module, FmSettings *settings);
    FmSession(const FmSession &) = delete;
    FmSession &operator=(const FmSession &) = delete;

    // Stack event handlers, in slot order; each runs on the stack's thread and returns 0.
    virtual uint32_t onCommandStatus(const uint8_t *payload);
    virtual uint32_t onEventType7(uint8_t value);
    virtual uint32_t onEventType2(const uint8_t *payload);
    virtual uint32_t onEventType5(const uint8_t *payload);
    virtual uint32_t onRdsData(const uint8_t *payload);
    virtual ~FmSession();

    // False when construction could not allocate the RDS buffer or the completion event.
    bool usable() const { return rdsBuffer != nullptr && completionEvent != nullptr; }

    // --- RDS block synchroniser (all under notifyLock) ---
    int feedRdsBytes(const uint8_t *bytes, int count, RdsGroupRecord *out);
    const uint8_t *findNextGroup(const uint8_t *from, uint32_t *flags);
    bool checkGroupStatus(const uint8_t *at, uint32_t *flags) const;
    bool sameBlockA(const uint8_t *at) const;
    void resetRdsSync();

    // --- notification queue ---
    void publishFrequencyChange(uint32_t frequency, uint32_t reason);
    uint32_t takeNotification(FmNotification **out);
    void ageOutNotifications(uint32_t now);  // notifyLock held
    void drainNotifications();               // notifyLock held
    void signalClient(FmNotification *record);  // notifyLock held
    void tearDownNotifications();  // frees handedOut and the queue

    // Guards rdsBuffer, rdsHeld, rdsCapacity, rdsPi, notifyQueue and handedOut.
    platform::CriticalSection notifyLock;
    uint8_t *rdsBuffer = nullptr;
    int32_t rdsHeld = 0;
    int32_t rdsCapacity = 0;
    uint32_t rdsPi = 0xFFFF;

    std::atomic<int32_t> stackBand{0};
    std::atomic<uint8_t> reportNextTune{1};
    std::atomic<platform::WindowHandle> notifyWindow{nullptr};
    std::atomic<uint32_t> notifyMessage{0};
    std::atomic<platform::EventHandle> notifyEvent{nullptr};
    std::deque<FmNotification *> notifyQueue;
    FmNotification *handedOut = nullptr;

    FmStackEntries entries;
    platform::ModuleHandle stackModule = nullptr;
    FmSettings *settings = nullptr;
    FmStackHandle stackHandle = 0;
    uint32_t createWord = 0;

    // Completion of the stack's asynchronous reports.
    platform::EventHandle completionEvent = nullptr;
    std::atomic<uint8_t> commandDone{0};
    platform::CriticalSection completionLock;  // guards writes of commandDone
};

}  // namespace selvor
