// Sending a request to the stack and waiting for the report of its outcome. The wait is
// armed before the request goes out, so that a report arriving between the request and the
// wait (from inside the stack's entry, or on its thread) is kept. Reports of other commands do
// not end the wait, nor does the late report of an earlier request of the same command: the
// stack answers in the order of the requests, so reports are counted per command and the wait
// takes the one that answers its own request.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <platform.hpp>

#include "stack_binding.hpp"

namespace selvor {

enum class CompletionForm {
    Event,    // an event waited on; the wait dispatches no messages
    Polling,  // a flag polled while the waiting thread's timer messages are dispatched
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

enum class RequestOutcome {
    Answered,  // the request's own report came in time
    Refused,   // the stack did not accept the request: it is never answered, nothing waited
    TimedOut,  // accepted, but its report did not come in time
};

// The clock of the polling wait: the tick count, and the pause between two looks.
struct WaitClock {
    uint32_t (*now)();
    void (*pause)(uint32_t ms);
};
// platform::tickCount and platform::sleepMs.
WaitClock platformWaitClock();

// One request and its report at a time per command code; the client's requests come from one
// thread at a time (the exports' caller), the reports from the stack's thread.
class CommandSync {
  public:
    // timeoutMs: how long a wait lasts without its report (the polling form may end a step and
    // one dispatched timer message past it).
    explicit CommandSync(WaitClock clock = platformWaitClock(),
                         uint32_t timeoutMs = kCompletionTimeoutMs);
    ~CommandSync();
    CommandSync(const CommandSync &) = delete;
    CommandSync &operator=(const CommandSync &) = delete;

    // False when the completion event could not be made.
    bool usable() const { return completionEvent_ != nullptr; }

    // Client thread: arms the wait for command, calls send() (which returns the stack's result
    // of the request) and waits in the given form for the report that answers this request.
    // A refused request returns at once; an exception from send() cancels the wait and goes
    // on to the caller. *report (when not null) holds the report when the outcome is Answered.
    template <typename Send>
    RequestOutcome request(CompletionForm form, uint8_t command, Send &&send,
                           CommandReport *report = nullptr) {
        arm(form, command);
        bool accepted = false;
        try {
            accepted = stackAccepted(send());
        } catch (...) {
            // A stack that throws answers nothing either: the next request must not wait for
            // this one's report.
            cancel(command);
            throw;
        }
        if (!accepted) {
            cancel(command);
            return RequestOutcome::Refused;
        }
        return wait(form, report) ? RequestOutcome::Answered : RequestOutcome::TimedOut;
    }

    // Stack thread (or a timer message on the waiting thread): counts the report against the
    // requests of its command and ends the armed wait when it answers the armed request. A
    // report beyond the requests made (a duplicate, or one nobody asked for) is ignored.
    void signal(const CommandReport &report);

  private:
    // awaitedCommand_ while no wait is armed: above every 8-bit command code.
    static constexpr uint32_t kNoAwaitedCommand = 0x100;

    void arm(CompletionForm form, uint8_t command);
    // A refused request is never answered, so it is no longer counted.
    void cancel(uint8_t command);
    bool wait(CompletionForm form, CommandReport *report);
    bool poll();

    const WaitClock clock_;
    const uint32_t timeoutMs_;
    platform::EventHandle completionEvent_ = nullptr;
    std::atomic<uint8_t> commandDone_{0};
    // Guards writes of commandDone_ and the fields below; never held while waiting or calling
    // the stack.
    platform::CriticalSection lock_;
    CompletionForm awaitedForm_ = CompletionForm::Event;
    // The command whose report the armed wait needs, and that report once it came.
    uint32_t awaitedCommand_ = kNoAwaitedCommand;
    CommandReport awaitedReport_;
    // By command code: the requests made for a wait, and the reports counted against them.
    // The n-th report is the n-th request's; the armed wait needs the one numbered
    // awaitedTicket_.
    std::array<uint32_t, kNoAwaitedCommand> requestsMade_{};
    std::array<uint32_t, kNoAwaitedCommand> reportsCounted_{};
    uint32_t awaitedTicket_ = 0;
};

}  // namespace selvor
