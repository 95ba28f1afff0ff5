// The session's notifications to its client: RDS batches cut from the stack's byte stream and
// frequency changes, made on the stack's thread, queued, signalled to the client's window
// and event, and handed out one at a time by FMGetNotification.
#pragma once

#include <selvor.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <platform.hpp>

#include "notification_queue.hpp"
#include "rds_sync.hpp"

namespace selvor {

class Notifier {
  public:
    // handle: what a message posted to the client's window carries as wParam (the session's
    // handle). tunedFrequency: where each frequency change is recorded, null for nowhere; it
    // must outlive the notifier. Check usable() afterwards.
    Notifier(const void *handle, std::atomic<uint32_t> *tunedFrequency);
    // Frees every record, as tearDown does.
    ~Notifier();
    Notifier(const Notifier &) = delete;
    Notifier &operator=(const Notifier &) = delete;

    // False when the RDS buffer could not be allocated.
    bool usable() const { return rds_.usable(); }

    // --- registration: the client's thread, without the lock; null stops that signal ---
    // The message first, so that a producer that sees the new window posts the new message.
    void registerWindow(platform::WindowHandle window, uint32_t message);
    void registerEvent(platform::EventHandle event);

    // --- the stack's thread ---
    // The RDS-data payload: 16-bit byte count, two unused bytes, the address of the bytes at
    // offset 4. Without a registered client the chunk is dropped before the synchroniser sees
    // it; otherwise the groups it completes become one record, queued and signalled.
    void onRdsData(const uint8_t *payload);
    // Forgets the station's RDS bytes, records the frequency and, while a client is
    // registered, replaces the queue with one frequency record.
    void publishFrequencyChange(uint32_t frequency, uint32_t reason);

    // --- the client's thread ---
    // Frees the record handed out before and hands out the oldest queued one (null when
    // none); FM_ERROR_INVALID_PARAMETER when out is null.
    uint32_t takeNotification(FmNotification **out);
    // Frees the handed-out record, the queue and the records kept for a window.
    void tearDown();

    // --- looks for tests and fuzzers, each under the lock ---
    size_t queued() const;
    // The oldest queued record, still owned by the queue.
    FmNotification *front() const;
    FmNotification *handedOut() const;
    // Whether the record waits among those kept for a window that may still read it.
    bool isRetired(const FmNotification *record) const;
    size_t retiredCount() const;
    // The synchroniser's state; read it while no stack event runs.
    const RdsBlockSync &rdsSync() const { return rds_; }
    void lockRdsTo(uint16_t pi);
    platform::WindowHandle window() const { return window_.load(std::memory_order_acquire); }
    uint32_t message() const { return message_.load(std::memory_order_acquire); }
    platform::EventHandle event() const { return event_.load(std::memory_order_acquire); }

  private:
    bool clientRegistered() const;
    void ageOut(uint32_t now);
    void drain();
    void signalClient(FmNotification *record);
    // A record that leaves the queue or the client's hands: freed, or retired when its address
    // was posted to a window.
    void release(FmNotification *record, uint32_t now);
    // Frees the records retired more than kPostedRecordGraceMs ago.
    void freeRetired(uint32_t now);

    const void *const handle_;
    std::atomic<uint32_t> *const tunedFrequency_;
    // Guards rds_, queue_, handedOut_ and retired_.
    mutable platform::CriticalSection lock_;
    RdsBlockSync rds_;
    // Registration: written by the client's exports without a lock, read by the producers.
    std::atomic<platform::WindowHandle> window_{nullptr};
    std::atomic<uint32_t> message_{0};
    std::atomic<platform::EventHandle> event_{nullptr};
    NotificationQueue queue_;
    FmNotification *handedOut_ = nullptr;
    // Records posted to a window that left the queue or the client's hands, oldest retirement
    // first; each is freed kPostedRecordGraceMs after its retirement or with the notifier.
    NotificationQueue retired_;
};

}  // namespace selvor
