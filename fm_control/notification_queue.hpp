// Notification records as selvor allocates them, and the session's first-in first-out queue
// of records not yet handed out.
#pragma once

#include <selvor.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace selvor {

// Records older than this (in ms, by unsigned tick difference) leave the queue when a newer
// RDS batch arrives.
inline constexpr uint32_t kNotificationMaxAgeMs = 120000;

// A record whose address was posted to a window outlives its place in the queue by this long
// (ms, by unsigned tick difference): the window may read it through lParam until then.
inline constexpr uint32_t kPostedRecordGraceMs = kNotificationMaxAgeMs;

// The record the client sees, with the queue link behind it: one allocation per record, and
// queueing needs no memory of its own, so it cannot fail.
struct QueuedNotification {
    FmNotification record;
    QueuedNotification *next;
    // Set when the record's address went to a window in a posted message.
    bool posted;
    // When it left the queue or the client's hands, for a posted record kept for the window.
    uint32_t retiredAt;
};
static_assert(std::is_standard_layout_v<QueuedNotification>);
static_assert(offsetof(QueuedNotification, record) == 0);

// A zero-filled record with its link; null when memory is short.
FmNotification *makeNotification();
// Frees a record made by makeNotification, and its group array when it is an RDS batch.
void freeNotification(FmNotification *record);
// The link fields behind a record made by makeNotification.
QueuedNotification &queuedOf(FmNotification *record);

// Owns its records; constant time at both ends. Not thread-safe: the notifier guards it with
// its lock.
class NotificationQueue {
  public:
    NotificationQueue() = default;
    NotificationQueue(const NotificationQueue &) = delete;
    NotificationQueue &operator=(const NotificationQueue &) = delete;
    ~NotificationQueue() { clear(); }

    bool empty() const { return head_ == nullptr; }
    size_t size() const { return size_; }
    // Oldest record, or null when empty.
    FmNotification *front() const { return head_ == nullptr ? nullptr : &head_->record; }
    // Takes ownership of a record made by makeNotification.
    void push_back(FmNotification *record);
    // Removes the oldest record and hands its ownership to the caller; null when empty.
    FmNotification *pop_front();
    // Frees every record, oldest first.
    void clear();

  private:
    QueuedNotification *head_ = nullptr;
    QueuedNotification *tail_ = nullptr;
    size_t size_ = 0;
};

}  // namespace selvor
