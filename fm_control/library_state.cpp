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

}  // namespace selvor
