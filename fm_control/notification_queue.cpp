// Notification records and their first-in first-out queue.
#include "notification_queue.hpp"

#include "allocation.hpp"

namespace selvor {
namespace {

QueuedNotification *node(FmNotification *record) {
    return reinterpret_cast<QueuedNotification *>(record);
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

}  // namespace selvor
