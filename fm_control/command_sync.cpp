#include "command_sync.hpp"

namespace selvor {
namespace {

uint32_t platformNow() {
    return platform::tickCount();
}

void platformPause(uint32_t ms) {
    platform::sleepMs(ms);
}

}  // namespace

WaitClock platformWaitClock() {
    return WaitClock{&platformNow, &platformPause};
}

CommandSync::CommandSync(WaitClock clock, uint32_t timeoutMs)
    : clock_(clock), timeoutMs_(timeoutMs), completionEvent_(platform::createEvent()) {}

CommandSync::~CommandSync() {
    if (completionEvent_ != nullptr) platform::closeEvent(completionEvent_);
}

void CommandSync::arm(CompletionForm form, uint8_t command) {
    platform::ScopedLock guard(lock_);
    awaitedForm_ = form;
    awaitedCommand_ = command;
    awaitedTicket_ = ++requestsMade_[command];
    awaitedReport_ = CommandReport{};
    if (form == CompletionForm::Event) {
        platform::resetEvent(completionEvent_);
    } else {
        commandDone_.store(0);
    }
}

void CommandSync::cancel(uint8_t command) {
    platform::ScopedLock guard(lock_);
    awaitedCommand_ = kNoAwaitedCommand;
    // A stray report may have been counted against it already: it stays counted.
    uint32_t &made = requestsMade_[command];
    if (made > reportsCounted_[command]) --made;
}

void CommandSync::signal(const CommandReport &report) {
    platform::ScopedLock guard(lock_);
    uint32_t &counted = reportsCounted_[report.command];
    if (counted == requestsMade_[report.command]) return;  // nobody's report
    ++counted;
    // A late report of an earlier request, or a report of another command, leaves the wait
    // alone.
    if (report.command != awaitedCommand_ || counted != awaitedTicket_) return;
    awaitedReport_ = report;
    if (awaitedForm_ == CompletionForm::Event) {
        platform::setEvent(completionEvent_);
    } else {
        commandDone_.store(1);
    }
}

bool CommandSync::poll() {
    const uint32_t start = clock_.now();
    // Looks before every pause: a report that came from inside the request, or from the timer
    // message just served, ends the wait without one.
    for (;;) {
        if (commandDone_.load() != 0) return true;
        if (static_cast<uint32_t>(clock_.now() - start) >= timeoutMs_) return false;
        // A stack that reports through timer messages of this thread is served here, one
        // message per pass.
        platform::ThreadMessage message;
        if (platform::peekRemoveTimerMessage(&message)) {
            platform::translateMessage(message);
            platform::dispatchMessage(message);
            if (commandDone_.load() != 0) return true;
        }
        clock_.pause(kPollStepMs);
    }
}

bool CommandSync::wait(CompletionForm form, CommandReport *report) {
    const bool done =
        form == CompletionForm::Event
            ? platform::waitEvent(completionEvent_, timeoutMs_) == platform::kWaitObject0
            : poll();
    platform::ScopedLock guard(lock_);
    // Nothing that arrives from now on belongs to this wait.
    awaitedCommand_ = kNoAwaitedCommand;
    if (done && report != nullptr) *report = awaitedReport_;
    return done;
}

}  // namespace selvor
