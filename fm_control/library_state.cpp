#include "library_state.hpp"

#include <thread>

#include "session.hpp"

namespace selvor {

LibraryState &library() {
    static LibraryState state;
    return state;
}

namespace {
// Stack events currently inside a handler (or about to look at activeSession).
std::atomic<uint32_t> eventsInFlight{0};
// Client calls holding a ClientCallPin on the open session (or about to check it again).
std::atomic<uint32_t> clientCallsInFlight{0};
}  // namespace

ActiveSessionPin::ActiveSessionPin() {
    // The count goes up before activeSession is read, so retireActiveSession either sees this
    // event in flight or this event sees the cleared session.
    eventsInFlight.fetch_add(1, std::memory_order_seq_cst);
    session_ = library().activeSession.load(std::memory_order_seq_cst);
}

ActiveSessionPin::~ActiveSessionPin() {
    eventsInFlight.fetch_sub(1, std::memory_order_seq_cst);
}

void retireActiveSession(FmSession *session) {
    FmSession *expected = session;
    library().activeSession.compare_exchange_strong(expected, nullptr, std::memory_order_seq_cst);
    while (eventsInFlight.load(std::memory_order_seq_cst) != 0) std::this_thread::yield();
}

FmSession *sessionFromHandle(FmHandle handle) {
    FmSession *open = library().openHandle.load();
    if (handle == nullptr || handle != static_cast<void *>(open)) return nullptr;
    return open;
}

ClientCallPin::ClientCallPin(FmHandle handle) : session_(nullptr) {
    // A call that comes once the handle is gone is refused without being counted, so that
    // clients calling in a loop cannot hold off FMClose.
    if (sessionFromHandle(handle) == nullptr) return;
    // Counted before the second look, so retireOpenHandle either sees this call in flight or
    // this call sees the cleared handle.
    clientCallsInFlight.fetch_add(1, std::memory_order_seq_cst);
    session_ = sessionFromHandle(handle);
    if (session_ == nullptr) clientCallsInFlight.fetch_sub(1, std::memory_order_seq_cst);
}

ClientCallPin::~ClientCallPin() {
    if (session_ != nullptr) clientCallsInFlight.fetch_sub(1, std::memory_order_seq_cst);
}

void retireOpenHandle() {
    library().openHandle.store(nullptr, std::memory_order_seq_cst);
    while (clientCallsInFlight.load(std::memory_order_seq_cst) != 0) std::this_thread::yield();
}

}  // namespace selvor
