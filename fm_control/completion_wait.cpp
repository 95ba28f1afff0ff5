#include "completion_wait.hpp"

#include <atomic>
#include <platform.hpp>

#include "session.hpp"

namespace selvor {

void armCompletion(FmSession &session, CompletionForm form, uint8_t command) {
    platform::ScopedLock guard(session.completionLock);
    session.awaitedCommand = command;
    session.awaitedTicket = ++session.requestsMade[command];
    session.awaitedReport = CommandReport{};
    if (form == CompletionForm::Event) {
        platform::resetEvent(session.completionEvent);
    } else {
        session.commandDone.store(0);
    }
}

void cancelCompletion(FmSession &session, uint8_t command) {
    platform::ScopedLock guard(session.completionLock);
    session.awaitedCommand = kNoAwaitedCommand;
    // A stray report may have been counted against it already: it stays counted.
    uint32_t &made = session.requestsMade[command];
    if (made > session.reportsCounted[command]) --made;
}

void signalCompletion(FmSession &session, CompletionForm form, const CommandReport &report) {
    platform::ScopedLock guard(session.completionLock);
    uint32_t &counted = session.reportsCounted[report.command];
    if (counted == session.requestsMade[report.command]) return;  // nobody's report
    ++counted;
    // A late report of an earlier request, or a report of another command, leaves the wait
    // alone.
    if (report.command != session.awaitedCommand || counted != session.awaitedTicket) return;
    session.awaitedReport = report;
    if (form == CompletionForm::Event) {
        platform::setEvent(session.completionEvent);
    } else {
        session.commandDone.store(1);
    }
}

namespace {

void sleepStep(uint32_t ms) {
    platform::sleepMs(ms);
}

std::atomic<PollPause> pollPause{&sleepStep};

bool pollForCompletion(FmSession &session) {
    const uint32_t start = platform::tickCount();
    // Looks before every pause: a report that came from inside the request, or from the timer
    // message just served, ends the wait without one.
    for (;;) {
        if (session.commandDone.load() != 0) return true;
        if (static_cast<uint32_t>(platform::tickCount() - start) >= kCompletionTimeoutMs) {
            return false;
        }
        // A stack that reports through timer messages of this thread is served here, one
        // message per pass.
        platform::ThreadMessage message;
        if (platform::peekRemoveTimerMessage(&message)) {
            platform::translateMessage(message);
            platform::dispatchMessage(message);
            if (session.commandDone.load() != 0) return true;
        }
        pollPause.load()(kPollStepMs);
    }
}

}  // namespace

PollPause replacePollPause(PollPause pause) {
    return pollPause.exchange(pause);
}

bool waitForCompletion(FmSession &session, CompletionForm form, CommandReport *report) {
    const bool done = form == CompletionForm::Event
                          ? platform::waitEvent(session.completionEvent, kCompletionTimeoutMs) ==
                                platform::kWaitObject0
                          : pollForCompletion(session);
    platform::ScopedLock guard(session.completionLock);
    // Nothing that arrives from now on belongs to this wait.
    session.awaitedCommand = kNoAwaitedCommand;
    if (done && report != nullptr) *report = session.awaitedReport;
    return done;
}

}  // namespace selvor
