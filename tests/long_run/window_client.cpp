/*
 * Runs a thread that owns a window, lets selvor's messages collect there and checks them in
 * batches. The constructor blocks until the thread has reported whether the registration worked.
 * The thread then alternates between sleeping lateMs and readPending until stop() cuts the sleep
 * short, after which it unregisters and destroys the window. Results leave the thread only through
 * atomic counters, which can be read at any time.
 */
#include "window_client.hpp"

#include <fm_platform.h>

#include <algorithm>
#include <chrono>

namespace long_run {
namespace {

// Any number the client chooses; selvor posts it back.
constexpr uint32_t kNotifyMessage = 0x8001;
constexpr uint32_t kGroupRecordSize = 16;
constexpr uint32_t kErroredBlocks =
    RDS_BLOCK_A_ERRORED | RDS_BLOCK_B_ERRORED | RDS_BLOCK_C_ERRORED | RDS_BLOCK_D_ERRORED;

}  // namespace

// The reading thread makes, registers, reads, unregisters and destroys the window: a window
// belongs to the thread that made it (on Windows only that thread reads its messages).
WindowClient::WindowClient(FmHandle session, uint32_t lateMs) : session_(session), lateMs_(lateMs) {
    std::promise<bool> started;
    std::future<bool> ready = started.get_future();
    thread_ = std::thread([this, &started] { run(started); });
    // Waiting here keeps the promise alive while the thread uses it, and lets ok_ be a plain bool.
    ok_ = ready.get();
}

WindowClient::~WindowClient() {
    stop();
}

void WindowClient::stop() {
    stop_.stop();
    // The check allows a second call, such as the destructor's after an explicit stop().
    if (thread_.joinable()) thread_.join();
}

uint32_t WindowClient::pending() const {
    void *window = window_.load();
    return window == nullptr ? 0 : PlatformPendingMessages(window);
}

void WindowClient::run(std::promise<bool> &started) {
    void *window = PlatformCreateWindow();
    const bool registered =
        window != nullptr &&
        FMRegisterNotification(session_, window, kNotifyMessage) == FM_ERROR_SUCCESS;
    // Set before the constructor is released, so pending() works as soon as the object exists.
    window_.store(window);
    started.set_value(registered);  // the constructor's promise is gone after this
    if (registered) {
        while (!stop_.sleepFor(std::chrono::milliseconds(lateMs_))) readPending();
        // Must come before the window is destroyed, or selvor could post to a window that is gone.
        FMRegisterNotification(session_, nullptr, 0);
    }
    window_.store(nullptr);
    if (window != nullptr) PlatformDestroyWindow(window);
}

void WindowClient::readPending() {
    const uint32_t waiting = pending();
    // A plain load and store is enough for the maximum, because only the reading thread writes it.
    mostPending_.store(std::max(mostPending_.load(std::memory_order_relaxed), waiting),
                       std::memory_order_relaxed);
    // Only what waited at the start: a fast stream would otherwise keep the reader here.
    PlatformMessage message{};
    void *window = window_.load();
    for (uint32_t i = 0; i < waiting && PlatformGetMessage(window, &message, 0) != 0; ++i) {
        const auto *record = reinterpret_cast<const FmNotification *>(message.lParam);
        // Checked before the record is touched, since lParam is a usable pointer only in a message
        // of this session.
        if (message.message != kNotifyMessage ||
            message.wParam != reinterpret_cast<uintptr_t>(session_) || record == nullptr) {
            malformed_.fetch_add(1, std::memory_order_relaxed);
            continue;
        }
        records_.fetch_add(1, std::memory_order_relaxed);
        if (record->kind == FmNotifyFrequency) {
            frequencies_.fetch_add(1, std::memory_order_relaxed);
            // In kHz, both ends allowed. Such a record counts in records_ and frequencies_ even
            // when it is also malformed.
            if (record->frequency < 76000 || record->frequency > 108000)
                malformed_.fetch_add(1, std::memory_order_relaxed);
            continue;
        }
        if (record->kind != FmNotifyRdsGroups || record->groupCount == 0 ||
            record->groups == nullptr) {
            malformed_.fetch_add(1, std::memory_order_relaxed);
            continue;
        }
        uint64_t errored = 0;
        bool wellFormed = true;
        for (uint32_t g = 0; g < record->groupCount; ++g) {
            const RdsGroupRecord &group = record->groups[g];
            // The flags may hold only the four block bits. One bad group spoils the record, but
            // malformed_ rises by one per record: 3 bad groups among 20 add 1 there and 20 to
            // groups_.
            wellFormed = wellFormed && group.size == kGroupRecordSize &&
                         (group.errorFlags & ~kErroredBlocks) == 0;
            // Counts groups, not blocks: a group with two errored blocks adds one.
            if (group.errorFlags != 0) ++errored;
        }
        if (!wellFormed) malformed_.fetch_add(1, std::memory_order_relaxed);
        groups_.fetch_add(record->groupCount, std::memory_order_relaxed);
        errored_.fetch_add(errored, std::memory_order_relaxed);
    }
}

}  // namespace long_run
