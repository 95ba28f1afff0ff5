// Waiting for the stack to report the outcome of a request. A caller arms the signal for the
// command whose report it needs, sends the request, then waits with the same form: a report
// that arrives between the request and the wait is kept by the armed signal. Reports of other
// commands do not end the wait, nor does the late report of an earlier request of the same
// command: the stack answers in the order of the requests, so reports are counted per command
// and the wait takes the one that answers its own request.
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

// A command status as the handler hands it on: for "get mute mode" the value is already the
// mute state it stands for.
struct CommandReport {
    uint8_t command = 0;
    uint8_t status = 0;
    uint32_t value = 0;
};

// Client thread, before the request: counts the request, and the wait that follows ends on
// the report that answers it.
void armCompletion(FmSession &session, CompletionForm form, uint8_t command);
// Client thread, instead of the wait, when the stack refused the request: a refused request is
// never answered, so it is no longer counted.
void cancelCompletion(FmSession &session, uint8_t command);
// Stack thread (or a timer message on the waiting thread): counts the report against the
// requests of its command and ends the armed wait when it answers the armed request. A report
// beyond the requests made (a duplicate, or one nobody asked for) is ignored.
void signalCompletion(FmSession &session, CompletionForm form, const CommandReport &report);
// The pause between two looks of a polling wait: platform::sleepMs unless replaced, so that
// the pauses can be counted. Returns the pause in use before.
using PollPause = void (*)(uint32_t ms);
PollPause replacePollPause(PollPause pause);

// True when the armed command was reported within kCompletionTimeoutMs; the report is then
// stored in *report (when not null). The polling form may end a step and one dispatched timer
// message past the limit.
bool waitForCompletion(FmSession &session, CompletionForm form, CommandReport *report = nullptr);

}  // namespace selvor
