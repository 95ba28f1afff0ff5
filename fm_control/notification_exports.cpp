// The client's side of the notification queue: registration and fetching.
#include <selvor.h>

#include <export_guard.hpp>

#include "library_state.hpp"
#include "session.hpp"

extern "C" {

SELVOR_API uint32_t FMRegisterNotification(FmHandle h, void *window, uint32_t message) {
    return fmexport::guarded(FM_ERROR_GEN_FAILURE, [&]() -> uint32_t {
        // Any thread, also while FMClose runs on another: the pin keeps the session alive.
        selvor::ClientCallPin pin(h);
        selvor::FmSession *session = pin.session();
        if (session == nullptr) return FM_ERROR_INVALID_PARAMETER;
        // The message first, so that a producer that sees the new window posts the new message.
        session->registerWindow(window, message);
        return FM_ERROR_SUCCESS;
    });
}

SELVOR_API uint32_t FMRegisterEvent(FmHandle h, void *event) {
    return fmexport::guarded(FM_ERROR_GEN_FAILURE, [&]() -> uint32_t {
        selvor::ClientCallPin pin(h);
        selvor::FmSession *session = pin.session();
        if (session == nullptr) return FM_ERROR_INVALID_PARAMETER;
        session->registerEvent(event);
        return FM_ERROR_SUCCESS;
    });
}

SELVOR_API uint32_t FMGetNotification(FmHandle h, FmNotification **record) {
    // Only a lock can throw, and then nothing was handed out.
    return fmexport::guarded(FM_ERROR_GEN_FAILURE, [&]() -> uint32_t {
        // Any thread, also while FMClose runs on another: the pin keeps the session alive.
        selvor::ClientCallPin pin(h);
        selvor::FmSession *session = pin.session();
        if (session == nullptr || record == nullptr) return FM_ERROR_INVALID_PARAMETER;
        return session->takeNotification(record);
    });
}

}  // extern "C"
