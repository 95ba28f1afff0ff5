/*
 * Builds a session on the scripted stack, publishes it in the library state, and takes both down
 * in an order that leaves no queued answer behind.
 */
#include "fuzz_session.hpp"

#include <new>
#include <stack_events.hpp>

#include "fuzz_stack.hpp"

namespace fuzz {

FuzzSession::FuzzSession() {
    resetStack();
    // The stack's FM_Create entry ignores the callback it is passed, so answers reach selvor only
    // through this one.
    setStackCallback(&selvor::onStackEvent);
    session_ = new (std::nothrow) selvor::FmSession(nullptr, &settings_);
    if (session_ == nullptr || !session_->usable()) __builtin_trap();
    session_->setEntries(fuzzStackEntries());
    selvor::LibraryState &lib = selvor::library();
    session_->createStackSession(&selvor::onStackEvent, &lib.stackHandle);
    lib.poweredOn.store(0);
    lib.activeSession.store(session_);
    lib.openHandle.store(session_);
}

FuzzSession::~FuzzSession() {
    resetStack();
    selvor::retireOpenHandle();
    delete session_;  // stops stack events first
    selvor::LibraryState &lib = selvor::library();
    lib.stackHandle = 0;
    lib.poweredOn.store(0);
}

}  // namespace fuzz
