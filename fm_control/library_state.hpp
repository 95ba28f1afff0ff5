// The library-wide state of selvor: one copy per process, alive from load to unload.
#pragma once

#include <fms_api.h>
#include <selvor.h>

#include <atomic>
#include <cstdint>

namespace selvor {

class FmSession;

// Last known property values. Written on the stack's thread and by the exports; each word is
// read and written whole.
struct FmSettings {
    std::atomic<uint32_t> af{0};
    std::atomic<uint32_t> band{0};
    std::atomic<uint32_t> deemphasis{0};
    std::atomic<uint32_t> frequency{87500};
    std::atomic<uint32_t> searchLevel{8};
    std::atomic<uint32_t> monoStereo{0};
    std::atomic<uint32_t> mute{0};
    std::atomic<uint32_t> rssi{0};
    std::atomic<uint32_t> stereoBlend{0};
};

struct LibraryState {
    FmSettings settings;
    std::atomic<FmDebugFunction> debugFunction{nullptr};
    std::atomic<uint8_t> poweredOn{0};
    std::atomic<FmSession *> activeSession{nullptr};
    std::atomic<FmSession *> openHandle{nullptr};
    // Written by FM_Create through its address during FMOpen, cleared by FMClose; both on
    // the client's thread.
    FmStackHandle stackHandle = 0;
    std::atomic<uint8_t> modelFlag{0};
};

LibraryState &library();

// Holds the active session for the length of one stack event, so that a session is never
// destroyed under a running handler. Null session: the event arrived while none is active.
class ActiveSessionPin {
  public:
    ActiveSessionPin();
    ~ActiveSessionPin();
    ActiveSessionPin(const ActiveSessionPin &) = delete;
    ActiveSessionPin &operator=(const ActiveSessionPin &) = delete;
    FmSession *session() const { return session_; }

  private:
    FmSession *session_;
};

// Stops stack events from reaching the session and waits until every handler that already
// runs on it has returned. Called first when a session is destroyed; never from a handler.
void retireActiveSession(FmSession *session);

// The handle rule: the open session for a handle that is non-null and equal to openHandle,
// otherwise null (the export then returns FM_ERROR_INVALID_PARAMETER).
FmSession *sessionFromHandle(FmHandle handle);

// The handle rule for an export that may run on any thread while FMClose runs on another: the
// open session stays alive until the pin goes. Null session: the handle is not the open one.
class ClientCallPin {
  public:
    explicit ClientCallPin(FmHandle handle);
    ~ClientCallPin();
    ClientCallPin(const ClientCallPin &) = delete;
    ClientCallPin &operator=(const ClientCallPin &) = delete;
    FmSession *session() const { return session_; }

  private:
    FmSession *session_;
};

// Clears openHandle, so that no new call finds the session, and waits until every pinned call
// has returned. Called by FMClose before it destroys the session; never from a pinned call.
void retireOpenHandle();

}  // namespace selvor
