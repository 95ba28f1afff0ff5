// The one FM session of the process; its address is the handle that FMOpen returns.
#pragma once

#include <selvor.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <platform.hpp>

#include "completion_wait.hpp"
#include "library_state.hpp"
#include "notification_queue.hpp"
#include "stack_entries.hpp"

namespace selvor {

// The RDS buffer's size at session creation.
inline constexpr int32_t kRdsInitialCapacity = 2048;
// rdsPi while the synchroniser is searching.
inline constexpr uint32_t kRdsNotSynchronised = 0xFFFF;
// awaitedCommand while no wait is armed: above every 8-bit command code.
inline constexpr uint32_t kNoAwaitedCommand = 0x100;

class FmSession {
  public:
    // Check usable() afterwards: construction does not fail loudly when memory is short.
    FmSession(platform::ModuleHandle module, FmSettings *settings);
    FmSession(const FmSession &) = delete;
    FmSession &operator=(const FmSession &) = delete;

    // Sessions live in selvor's heap, so that a failed allocation shows as a null session
    // (and tests can make it fail): use new (std::nothrow).
    static void *operator new(size_t size, const std::nothrow_t &) noexcept;
    static void *operator new(size_t size);  // throws std::bad_alloc
    static void operator delete(void *memory) noexcept;
    static void operator delete(void *memory, const std::nothrow_t &) noexcept;

    // Stack event handlers, in slot order; each runs on the stack's thread and returns 0.
    // payload: the event record's bytes from FMS_EVENT_PAYLOAD_OFFSET on.
    virtual uint32_t onCommandStatus(const uint8_t *payload);
    virtual uint32_t onEventType7(uint8_t value);
    virtual uint32_t onEventType2(const uint8_t *payload);
    virtual uint32_t onEventType5(const uint8_t *payload);
    // Payload: 16-bit byte count, two unused bytes, the address of the bytes at offset 4.
    virtual uint32_t onRdsData(const uint8_t *payload);
    // Stops stack events reaching the session first, then frees every record and resource.
    virtual ~FmSession();

    // False when construction could not allocate the RDS buffer or the completion event.
    bool usable() const { return rdsBuffer != nullptr && completionEvent != nullptr; }

    // --- RDS block synchroniser (all under notifyLock) ---
    // Appends count bytes and writes every group now complete to out (room for rdsHeld / 12
    // groups, rdsHeld after the append); returns the number written. When the buffer cannot
    // grow, the chunk is dropped and 0 is returned.
    int feedRdsBytes(const uint8_t *bytes, int count, RdsGroupRecord *out);
    // The two halves of feedRdsBytes. appendRdsBytes is false (nothing changed) when the
    // buffer cannot grow. cutRdsGroups with out null cuts the groups and discards them.
    bool appendRdsBytes(const uint8_t *bytes, int count);
    int cutRdsGroups(RdsGroupRecord *out);
    const uint8_t *findNextGroup(const uint8_t *from, uint32_t *flags);
    bool checkGroupStatus(const uint8_t *at, uint32_t *flags) const;
    bool sameBlockA(const uint8_t *at) const;
    void resetRdsSync();

    // --- notification queue ---
    // Stack thread: forgets the station's RDS bytes, stores the frequency in settings and,
    // while a client is registered, replaces the queue with one frequency record.
    void publishFrequencyChange(uint32_t frequency, uint32_t reason);
    uint32_t takeNotification(FmNotification **out);
    void ageOutNotifications(uint32_t now);     // notifyLock held
    void drainNotifications();                  // notifyLock held
    void signalClient(FmNotification *record);  // notifyLock held
    // A record that leaves the queue or the client's hands: freed, or retired when its address
    // was posted to a window. notifyLock held.
    void releaseNotification(FmNotification *record, uint32_t now);
    // Frees the retired records retired more than kPostedRecordGraceMs ago. notifyLock held.
    void freeRetiredNotifications(uint32_t now);
    void tearDownNotifications();  // frees handedOut, the queue and the retired records

    // Guards rdsBuffer, rdsHeld, rdsCapacity, rdsPi, notifyQueue, handedOut and
    // retiredNotifications.
    platform::CriticalSection notifyLock;
    uint8_t *rdsBuffer = nullptr;
    int32_t rdsHeld = 0;
    int32_t rdsCapacity = 0;
    uint32_t rdsPi = kRdsNotSynchronised;

    std::atomic<int32_t> stackBand{0};
    std::atomic<uint8_t> reportNextTune{1};
    // Registration: written by the client's exports without a lock, read by the producers.
    std::atomic<platform::WindowHandle> notifyWindow{nullptr};
    std::atomic<uint32_t> notifyMessage{0};
    std::atomic<platform::EventHandle> notifyEvent{nullptr};
    NotificationQueue notifyQueue;
    FmNotification *handedOut = nullptr;
    // Records posted to a window that left the queue or the client's hands, oldest retirement
    // first; each is freed kPostedRecordGraceMs after its retirement or with the session.
    NotificationQueue retiredNotifications;

    FmStackEntries entries;
    platform::ModuleHandle stackModule = nullptr;
    FmSettings *settings = nullptr;
    FmStackHandle stackHandle = 0;
    uint32_t createWord = 0;

    // Completion of the stack's asynchronous reports.
    platform::EventHandle completionEvent = nullptr;
    std::atomic<uint8_t> commandDone{0};
    // Guards writes of commandDone and the fields below; never held while waiting or calling
    // the stack.
    platform::CriticalSection completionLock;
    // The command whose report the armed wait needs, and that report once it came.
    uint32_t awaitedCommand = kNoAwaitedCommand;
    CommandReport awaitedReport;
    // By command code: the requests made for a wait, and the reports counted against them.
    // The stack answers in the order of the requests, so the n-th report is the n-th
    // request's; the armed wait needs the one numbered awaitedTicket.
    std::array<uint32_t, kNoAwaitedCommand> requestsMade{};
    std::array<uint32_t, kNoAwaitedCommand> reportsCounted{};
    uint32_t awaitedTicket = 0;
};

}  // namespace selvor
