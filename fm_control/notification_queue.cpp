// The session's notification queue: RDS batches and frequency changes made on the stack's
// thread, handed out to the client one at a time by FMGetNotification.
#include "notification_queue.hpp"

#include <cstring>

#include "allocation.hpp"
#include "session.hpp"

namespace selvor {
namespace {

constexpr int32_t kGroupBytes = 12;
// Where the RDS-data payload keeps the address of its bytes.
constexpr size_t kRdsPayloadDataOffset = 4;

QueuedNotification *node(FmNotification *record) {
    return reinterpret_cast<QueuedNotification *>(record);
}

bool olderThan(uint32_t now, uint32_t then, uint32_t limitMs) {
    // The unsigned difference stays right across the wrap of the tick counter.
    return static_cast<uint32_t>(now - then) > limitMs;
}

bool clientRegistered(const FmSession &session) {
    return session.notifyWindow.load(std::memory_order_acquire) != nullptr ||
           session.notifyEvent.load(std::memory_order_acquire) != nullptr;
}

}  // namespace

FmNotification *makeNotification() {
    auto *queued = allocateArray<QueuedNotification>(1);
    return queued == nullptr ? nullptr : &queued->record;
}

void freeNotification(FmNotification *record) {
    if (record == nullptr) return;
    if (record->kind == FmNotifyRdsGroups) freeMemory(record->groups);
    freeMemory(node(record));
}

QueuedNotification &queuedOf(FmNotification *record) {
    return *node(record);
}

void NotificationQueue::push_back(FmNotification *record) {
    QueuedNotification *added = node(record);
    added->next = nullptr;
    if (tail_ == nullptr) {
        head_ = added;
    } else {
        tail_->next = added;
    }
    tail_ = added;
    ++size_;
}

FmNotification *NotificationQueue::pop_front() {
    QueuedNotification *oldest = head_;
    if (oldest == nullptr) return nullptr;
    head_ = oldest->next;
    if (head_ == nullptr) tail_ = nullptr;
    oldest->next = nullptr;
    --size_;
    return &oldest->record;
}

void NotificationQueue::clear() {
    while (FmNotification *record = pop_front()) freeNotification(record);
}

uint32_t FmSession::onRdsData(const uint8_t *payload) {
    if (payload == nullptr) return 0;
    // No client: the chunk is dropped before the synchroniser sees it.
    if (!clientRegistered(*this)) return 0;
    platform::ScopedLock guard(notifyLock);

    uint16_t count = 0;
    const uint8_t *bytes = nullptr;
    std::memcpy(&count, payload, sizeof count);
    std::memcpy(&bytes, payload + kRdsPayloadDataOffset, sizeof bytes);
    if (count == 0) return 0;
    if (!appendRdsBytes(bytes, count)) return 0;

    // Sized for the worst case of what is held now; a failed allocation loses this batch
    // only, the synchroniser still cuts (and discards) its groups so that it stays in step.
    const size_t capacity = static_cast<size_t>(rdsHeld / kGroupBytes);
    RdsGroupRecord *groups = capacity == 0 ? nullptr : allocateArray<RdsGroupRecord>(capacity);
    const int found = cutRdsGroups(groups);
    if (found == 0 || groups == nullptr) {
        freeMemory(groups);
        return 0;
    }
    FmNotification *record = makeNotification();
    if (record == nullptr) {
        freeMemory(groups);
        return 0;
    }
    record->kind = FmNotifyRdsGroups;
    record->tickCount = platform::tickCount();
    record->groupCount = static_cast<uint32_t>(found);
    record->groups = groups;

    ageOutNotifications(record->tickCount);
    freeRetiredNotifications(record->tickCount);
    notifyQueue.push_back(record);
    signalClient(record);
    return 0;
}

void FmSession::publishFrequencyChange(uint32_t frequency, uint32_t reason) {
    platform::ScopedLock guard(notifyLock);
    resetRdsSync();
    if (settings != nullptr) settings->frequency.store(frequency, std::memory_order_relaxed);
    if (!clientRegistered(*this)) return;

    const uint32_t now = platform::tickCount();
    freeRetiredNotifications(now);
    FmNotification *record = makeNotification();
    // The old station's records go even when the new record cannot be made: they no longer
    // describe what is tuned.
    drainNotifications();
    if (record == nullptr) return;
    record->kind = FmNotifyFrequency;
    record->tickCount = now;
    record->frequency = frequency;
    record->reason = reason;
    notifyQueue.push_back(record);
    signalClient(record);
}

uint32_t FmSession::takeNotification(FmNotification **out) {
    if (out == nullptr) return FM_ERROR_INVALID_PARAMETER;
    platform::ScopedLock guard(notifyLock);
    const uint32_t now = platform::tickCount();
    freeRetiredNotifications(now);
    if (handedOut != nullptr) {
        releaseNotification(handedOut, now);
        handedOut = nullptr;
    }
    handedOut = notifyQueue.pop_front();
    *out = handedOut;
    return FM_ERROR_SUCCESS;
}

void FmSession::ageOutNotifications(uint32_t now) {
    // Records are queued in the order they are made, so the oldest is always in front.
    while (FmNotification *oldest = notifyQueue.front()) {
        if (!olderThan(now, oldest->tickCount, kNotificationMaxAgeMs)) return;
        releaseNotification(notifyQueue.pop_front(), now);
    }
}

void FmSession::drainNotifications() {
    const uint32_t now = platform::tickCount();
    while (FmNotification *record = notifyQueue.pop_front()) releaseNotification(record, now);
}

void FmSession::releaseNotification(FmNotification *record, uint32_t now) {
    QueuedNotification &queued = queuedOf(record);
    if (!queued.posted) {
        freeNotification(record);
        return;
    }
    // A window may still be about to read it through the message's lParam, whoever fetched it.
    queued.retiredAt = now;
    retiredNotifications.push_back(record);
}

void FmSession::freeRetiredNotifications(uint32_t now) {
    // Retired in turn, so the front is the one retired longest ago.
    while (FmNotification *oldest = retiredNotifications.front()) {
        if (!olderThan(now, queuedOf(oldest).retiredAt, kPostedRecordGraceMs)) return;
        freeNotification(retiredNotifications.pop_front());
    }
}

void FmSession::signalClient(FmNotification *record) {
    platform::WindowHandle window = notifyWindow.load(std::memory_order_acquire);
    if (window != nullptr &&
        platform::postMessage(window, notifyMessage.load(std::memory_order_acquire),
                              reinterpret_cast<uintptr_t>(this),
                              reinterpret_cast<intptr_t>(record))) {
        queuedOf(record).posted = true;
    }
    platform::EventHandle event = notifyEvent.load(std::memory_order_acquire);
    if (event != nullptr) platform::setEvent(event);
}

void FmSession::tearDownNotifications() {
    // The session's end ends every record, posted or not.
    platform::ScopedLock guard(notifyLock);
    if (handedOut != nullptr) {
        freeNotification(handedOut);
        handedOut = nullptr;
    }
    notifyQueue.clear();
    retiredNotifications.clear();
}

}  // namespace selvor
