// Making, queueing, signalling and handing out the session's notifications.
#include "notifier.hpp"

#include <cstring>

#include "allocation.hpp"

namespace selvor {
namespace {

constexpr int32_t kGroupBytes = 12;
// Where the RDS-data payload keeps the address of its bytes.
constexpr size_t kRdsPayloadDataOffset = 4;

bool olderThan(uint32_t now, uint32_t then, uint32_t limitMs) {
    // The unsigned difference stays right across the wrap of the tick counter.
    return static_cast<uint32_t>(now - then) > limitMs;
}

}  // namespace

Notifier::Notifier(const void *handle, std::atomic<uint32_t> *tunedFrequency)
    : handle_(handle), tunedFrequency_(tunedFrequency) {}

Notifier::~Notifier() {
    tearDown();
}

void Notifier::registerWindow(platform::WindowHandle window, uint32_t message) {
    message_.store(message, std::memory_order_release);
    window_.store(window, std::memory_order_release);
}

void Notifier::registerEvent(platform::EventHandle event) {
    event_.store(event, std::memory_order_release);
}

bool Notifier::clientRegistered() const {
    return window_.load(std::memory_order_acquire) != nullptr ||
           event_.load(std::memory_order_acquire) != nullptr;
}

void Notifier::onRdsData(const uint8_t *payload) {
    if (payload == nullptr) return;
    // No client: the chunk is dropped before the synchroniser sees it.
    if (!clientRegistered()) return;
    platform::ScopedLock guard(lock_);

    uint16_t count = 0;
    const uint8_t *bytes = nullptr;
    std::memcpy(&count, payload, sizeof count);
    std::memcpy(&bytes, payload + kRdsPayloadDataOffset, sizeof bytes);
    if (count == 0) return;
    if (!rds_.append(bytes, count)) return;

    // Sized for the worst case of what is held now; a failed allocation loses this batch
    // only, the synchroniser still cuts (and discards) its groups so that it stays in step.
    const size_t capacity = static_cast<size_t>(rds_.held() / kGroupBytes);
    RdsGroupRecord *groups = capacity == 0 ? nullptr : allocateArray<RdsGroupRecord>(capacity);
    const int found = rds_.cut(groups);
    if (found == 0 || groups == nullptr) {
        freeMemory(groups);
        return;
    }
    FmNotification *record = makeNotification();
    if (record == nullptr) {
        freeMemory(groups);
        return;
    }
    record->kind = FmNotifyRdsGroups;
    record->tickCount = platform::tickCount();
    record->groupCount = static_cast<uint32_t>(found);
    record->groups = groups;

    ageOut(record->tickCount);
    freeRetired(record->tickCount);
    queue_.push_back(record);
    signalClient(record);
}

void Notifier::publishFrequencyChange(uint32_t frequency, uint32_t reason) {
    platform::ScopedLock guard(lock_);
    rds_.reset();
    if (tunedFrequency_ != nullptr) tunedFrequency_->store(frequency, std::memory_order_relaxed);
    if (!clientRegistered()) return;

    const uint32_t now = platform::tickCount();
    freeRetired(now);
    FmNotification *record = makeNotification();
    // The old station's records go even when the new record cannot be made: they no longer
    // describe what is tuned.
    drain();
    if (record == nullptr) return;
    record->kind = FmNotifyFrequency;
    record->tickCount = now;
    record->frequency = frequency;
    record->reason = reason;
    queue_.push_back(record);
    signalClient(record);
}

uint32_t Notifier::takeNotification(FmNotification **out) {
    if (out == nullptr) return FM_ERROR_INVALID_PARAMETER;
    platform::ScopedLock guard(lock_);
    const uint32_t now = platform::tickCount();
    freeRetired(now);
    if (handedOut_ != nullptr) {
        release(handedOut_, now);
        handedOut_ = nullptr;
    }
    handedOut_ = queue_.pop_front();
    *out = handedOut_;
    return FM_ERROR_SUCCESS;
}

void Notifier::ageOut(uint32_t now) {
    // Records are queued in the order they are made, so the oldest is always in front.
    while (FmNotification *oldest = queue_.front()) {
        if (!olderThan(now, oldest->tickCount, kNotificationMaxAgeMs)) return;
        release(queue_.pop_front(), now);
    }
}

void Notifier::drain() {
    const uint32_t now = platform::tickCount();
    while (FmNotification *record = queue_.pop_front()) release(record, now);
}

void Notifier::release(FmNotification *record, uint32_t now) {
    QueuedNotification &queued = queuedOf(record);
    if (!queued.posted) {
        freeNotification(record);
        return;
    }
    // A window may still be about to read it through the message's lParam, whoever fetched it.
    queued.retiredAt = now;
    retired_.push_back(record);
}

void Notifier::freeRetired(uint32_t now) {
    // Retired in turn, so the front is the one retired longest ago.
    while (FmNotification *oldest = retired_.front()) {
        if (!olderThan(now, queuedOf(oldest).retiredAt, kPostedRecordGraceMs)) return;
        freeNotification(retired_.pop_front());
    }
}

void Notifier::signalClient(FmNotification *record) {
    platform::WindowHandle window = window_.load(std::memory_order_acquire);
    if (window != nullptr && platform::postMessage(window, message_.load(std::memory_order_acquire),
                                                   reinterpret_cast<uintptr_t>(handle_),
                                                   reinterpret_cast<intptr_t>(record))) {
        queuedOf(record).posted = true;
    }
    platform::EventHandle event = event_.load(std::memory_order_acquire);
    if (event != nullptr) platform::setEvent(event);
}

void Notifier::tearDown() {
    // The session's end ends every record, posted or not.
    platform::ScopedLock guard(lock_);
    if (handedOut_ != nullptr) {
        freeNotification(handedOut_);
        handedOut_ = nullptr;
    }
    queue_.clear();
    retired_.clear();
}

size_t Notifier::queued() const {
    platform::ScopedLock guard(lock_);
    return queue_.size();
}

FmNotification *Notifier::front() const {
    platform::ScopedLock guard(lock_);
    return queue_.front();
}

FmNotification *Notifier::handedOut() const {
    platform::ScopedLock guard(lock_);
    return handedOut_;
}

bool Notifier::isRetired(const FmNotification *record) const {
    platform::ScopedLock guard(lock_);
    FmNotification *oldest = retired_.front();
    for (QueuedNotification *q = oldest == nullptr ? nullptr : &queuedOf(oldest); q != nullptr;
         q = q->next) {
        if (&q->record == record) return true;
    }
    return false;
}

size_t Notifier::retiredCount() const {
    platform::ScopedLock guard(lock_);
    return retired_.size();
}

void Notifier::lockRdsTo(uint16_t pi) {
    platform::ScopedLock guard(lock_);
    rds_.lockTo(pi);
}

}  // namespace selvor
