#include "completion_wait.hpp"

#include <platform.hpp>

#include "session.hpp"

namespace selvor {

void armCompletion(FmSession &session, CompletionForm form) {
    if (form == CompletionForm::Event) {
        platform::resetEvent(session.completionEvent);
        return;
    }
    platform::ScopedLock guard(session.completionLock);
    session.commandDone.store(0);
}

void signalCompletion(FmSession &session, CompletionForm form) {
    if (form == CompletionForm::Event) {
        platform::setEvent(session.completionEvent);
        return;
    }
    platform::ScopedLock guard(session.completionLock);
    session.commandDone.store(1);
}

bool waitForCompletion(FmSession &session, CompletionForm form) {
    if (form == CompletionForm::Event) {
        return platform::waitEvent(session.completionEvent, kCompletionTimeoutMs) ==
               platform::kWaitObject0;
    }
    const uint32_t start = platform::tickCount();
    while (static_cast<uint32_t>(platform::tickCount() - start) < kCompletionTimeoutMs) {
        platform::sleepMs(kPollStepMs);
        if (session.commandDone.load() != 0) break;
        // A stack that reports through timer messages of this thread is served here, one
        // message per pass.
        platform::ThreadMessage message;
        if (platform::peekRemoveTimerMessage(&message)) {
            platform::translateMessage(message);
            platform::dispatchMessage(message);
        }
    }
    return session.commandDone.load() != 0;
}

}  // namespace selvor
