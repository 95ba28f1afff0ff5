// Waiting for the stack to report the outcome of a request. A caller arms the signal, sends
// the request, then waits with the same form: a report that arrives between the request and
// the wait is kept by the armed signal.
#pragma once

#include <cstdint>

namespace selvor {

class FmSession;

enum class CompletionForm {
    Event,    // completionEvent; the wait dispatches no messages
    Polling,  // commandDone, polled while the waiting thread's timer messages are dispatched
};

inline constexpr uint32_t kCompletionTimeoutMs = 5000;
inline constexpr uint32_t kPollStepMs = 5;

void armCompletion(FmSession &session, CompletionForm form);
// Stack thread (or a timer message on the waiting thread).
void signalCompletion(FmSession &session, CompletionForm form);
// True when the completion was signalled within kCompletionTimeoutMs. The polling form may end
// a step and one dispatched timer message past the limit.
bool waitForCompletion(FmSession &session, CompletionForm form);

}  // namespace selvor
