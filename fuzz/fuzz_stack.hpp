// A vendor stack inside the fuzzer, in place of FMS_API: every entry returns what the current
// script says, and the requests a client call waits for are answered before the entry returns,
// so that no call of selvor waits out its 5000 ms. Tune and seek answers wait for the target
// to deliver them, as a stack's own thread would, so that a seek that goes on in the other
// band never recurses.
#pragma once

#include <fms_api.h>

#include <cstddef>
#include <cstdint>
#include <stack_entries.hpp>

namespace fuzz {

// The stack's behaviour during the client call that follows.
struct StackScript {
    uint32_t result = FMS_SUCCESSED;  // what every entry returns
    uint8_t status = FMS_SUCCESSED;   // the status of its answers
    uint32_t value = 0;               // their value: a seek's frequency, a query's reading
};

// The entries, as selvor would have resolved them from the stack module.
selvor::FmStackEntries fuzzStackEntries();

// Where the answers go: the callback FM_Create would have received. Null drops them.
void setStackCallback(FmStackCallback callback);
void setStackScript(const StackScript &script);

// Delivers the tune and seek answers queued so far (not those their delivery queues) and
// returns how many went out.
size_t deliverPendingAnswers();
// Forgets every queued answer and goes back to the default script.
void resetStack();

}  // namespace fuzz
