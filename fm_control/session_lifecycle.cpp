// FMOpen, FMPowerOn, FMSeek and FMClose, and closing a session left open when the library is
// unloaded.
#include <selvor.h>

#include <export_guard.hpp>
#include <memory>
#include <new>
#include <platform.hpp>
#include <process_end.hpp>

#include "client_debug.hpp"
#include "command_sync.hpp"
#include "library_state.hpp"
#include "properties.hpp"
#include "session.hpp"
#include "stack_binding.hpp"
#include "stack_events.hpp"
#include "volume.hpp"

namespace selvor {
namespace {

// The only device index.
constexpr uint32_t kDeviceIndex = 0;
// Let the mute settle before the receiver is switched off.
constexpr uint32_t kPowerOffMuteSettleMs = 100;
constexpr uint32_t kCloseMuteSettleMs = 50;
constexpr uint32_t kMuted = 1;
constexpr uint32_t kSoundOn = 0;
// A close of a receiver that is off powers it on in this band first.
constexpr uint32_t kCloseBand = 0;

FmHandle failOpen(uint32_t error) {
    platform::setLastError(error);
    return nullptr;
}

// Steps of FMOpen once the session exists; the error number, or 0 when the stack session is
// created.
uint32_t bindStack(FmSession &session) {
    if (!ResolveStackEntries(session)) return FM_ERROR_DEVICE_NOT_FOUND;
    if (session.entries().FM_Init() != 0) {
        clientDebugText(u"Failed to init FM radio\r\n");
        return FM_ERROR_NOT_READY;
    }
    LibraryState &lib = library();
    lib.stackHandle = 0;
    uint32_t created = 0;
    try {
        created = session.createStackSession(onStackEvent, &lib.stackHandle);
    } catch (...) {
        // A stack that throws from FM_Create is released as one that refuses it.
        lib.stackHandle = 0;
        session.entries().FM_Deinit();
        throw;
    }
    if (created == 0 && lib.stackHandle != 0) return 0;
    // A refused create leaves no handle behind for a later open to mistake for its own.
    lib.stackHandle = 0;
    session.entries().FM_Deinit();
    clientDebugText(u"Failed to create FM session\r\n");
    return FM_ERROR_NOT_READY;
}

uint32_t powerOff(FmSession &session) {
    setProperty(session, FM_PROP_MUTE, kMuted);
    platform::sleepMs(kPowerOffMuteSettleMs);
    const RequestOutcome outcome = session.commands().request(
        CompletionForm::Polling, FMS_CMD_POWER_OFF,
        [&] { return session.entries().FM_Disable(session.stackHandle()); });
    if (outcome == RequestOutcome::Answered) return FM_ERROR_SUCCESS;
    // A refused power change is never answered: it fails at once. Refused or unanswered, the
    // receiver counts as off.
    library().poweredOn.store(0);
    return FM_ERROR_GEN_FAILURE;
}

bool poweredOnStatus(uint8_t status) {
    return status == FMS_SUCCESSED || status == FMS_FM_ALREADY_ON;
}

uint32_t powerOn(FmSession &session, uint32_t band) {
    CommandReport report;
    const RequestOutcome outcome = session.commands().request(
        CompletionForm::Event, FMS_CMD_POWER_ON,
        [&] { return session.entries().FM_Enable(session.stackHandle()); }, &report);
    if (outcome != RequestOutcome::Answered) {
        library().poweredOn.store(0);
        return FM_ERROR_GEN_FAILURE;
    }
    // This request's report decides, not the power state: a failed power-on leaves that as
    // it was.
    if (!poweredOnStatus(report.status)) return FM_ERROR_OPEN_FAILED;
    // A band the stack refuses leaves the receiver on in the band it had; the rest of the
    // sequence still runs, and the refusal is the result.
    const uint32_t bandResult = setProperty(session, FM_PROP_BAND, band);
    restartRds(session);
    setProperty(session, FM_PROP_MUTE, kSoundOn);
    publishVolumeWord(readVolumeWord());
    return bandResult;
}

// A refused seek is never answered: the client must not wait for its notification.
uint32_t seekResult(uint32_t stackResult) {
    return stackAccepted(stackResult) ? FM_ERROR_SUCCESS : FM_ERROR_GEN_FAILURE;
}

uint32_t seek(FmSession &session, uint32_t type) {
    if (library().poweredOn.load() == 0) return FM_ERROR_NOT_READY;
    const FmSettings &s = session.settings();
    const FmStackEntries &stack = session.entries();
    const FmStackHandle h = session.stackHandle();
    const bool combined = s.band.load() == kBandCombined;
    switch (type) {
        case FM_SEEK_UP:
            if (combined && s.frequency.load() == kCombinedTopKHz) {
                // Past the top of the combined range: start again from its bottom.
                session.setStackBand(kStackBandLow);
                session.tuneUnreported(kCombinedBottomKHz);
            }
            return seekResult(stack.FM_Seek(h, 0, 1));
        case FM_SEEK_DOWN:
            if (combined && s.frequency.load() == kCombinedBottomKHz) {
                session.setStackBand(kStackBandHigh);
                session.tuneUnreported(kCombinedTopKHz);
            }
            return seekResult(stack.FM_Seek(h, 0, 0));
        case FM_SEEK_STOP:
            return seekResult(stack.FM_Seek(h, 1, 0));
        default:
            return FM_ERROR_NOT_SUPPORTED;
    }
}

void close(FmSession *session) {
    LibraryState &lib = library();
    const FmStackEntries &stack = session->entries();
    if (lib.stackHandle != 0) {
        if (lib.poweredOn.load() == 0) powerOn(*session, kCloseBand);
        stack.FM_SetRDS(session->stackHandle(), 0);
        setProperty(*session, FM_PROP_MUTE, kMuted);
        platform::sleepMs(kCloseMuteSettleMs);
        stack.FM_Disable(session->stackHandle());
        stack.FM_Destroy(session->stackHandle());
        lib.stackHandle = 0;
    }
    stack.FM_Deinit();
    // The handle goes first, so that nothing looks the session up while it is torn down, and
    // a notification fetch already under way on another thread finishes. The destructor then
    // stops the stack's events from reaching it and waits for any handler still running on it.
    retireOpenHandle();
    delete session;
}

// The handset's process detach: a session still open when the library goes is closed. Not
// when the process ends on Windows: the stack's threads are gone by then, so the close would
// wait for answers and handlers that never come, and the stack may be unloaded already. The
// session is left as it is; the system takes back its memory and handles.
__attribute__((destructor)) void closeOpenSessionAtUnload() {
    if (platform::processEnding()) return;
    if (FmSession *open = library().openHandle.load()) FMClose(open);
}

}  // namespace
}  // namespace selvor

extern "C" {

SELVOR_API FmHandle FMOpen(uint32_t deviceIndex) {
    using namespace selvor;
    // The session is owned here until it is handed out, so that an exception from the stack
    // during the open releases it and its module as a refusal would.
    std::unique_ptr<FmSession> session;
    return fmexport::guarded([] { return failOpen(FM_ERROR_GEN_FAILURE); },
                             [&]() -> FmHandle {
                                 if (deviceIndex != kDeviceIndex)
                                     return failOpen(FM_ERROR_INVALID_PARAMETER);
                                 LibraryState &lib = library();
                                 if (lib.openHandle.load() != nullptr)
                                     return failOpen(FM_ERROR_ALREADY_ATTACHED);
                                 platform::ModuleHandle module =
                                     platform::loadLibrary(kStackModuleName);
                                 if (module == nullptr) {
                                     clientDebugText(u"Failed to load FMS_API.dll\r\n");
                                     return failOpen(FM_ERROR_OPEN_FAILED);
                                 }
                                 session.reset(new (std::nothrow) FmSession(module, &lib.settings));
                                 if (!session) {
                                     platform::freeLibrary(module);
                                     return failOpen(FM_ERROR_NOT_ENOUGH_MEMORY);
                                 }
                                 // Destroying the session releases the module.
                                 if (!session->usable())
                                     return failOpen(FM_ERROR_NOT_ENOUGH_MEMORY);
                                 if (const uint32_t error = bindStack(*session); error != 0)
                                     return failOpen(error);
                                 // A "power off" report of the previous session may have come after
                                 // it ended and gone nowhere: what the receiver does now is learnt
                                 // from this session's reports.
                                 lib.poweredOn.store(0);
                                 FmSession *opened = session.release();
                                 lib.activeSession.store(opened);
                                 lib.openHandle.store(opened);
                                 return opened;
                             });
}

SELVOR_API uint32_t FMPowerOn(FmHandle h, uint32_t on, uint32_t band) {
    return fmexport::guarded(FM_ERROR_GEN_FAILURE, [&]() -> uint32_t {
        selvor::FmSession *session = selvor::sessionFromHandle(h);
        if (session == nullptr) return FM_ERROR_INVALID_PARAMETER;
        return on != 0 ? selvor::powerOn(*session, band) : selvor::powerOff(*session);
    });
}

SELVOR_API uint32_t FMSeek(FmHandle h, uint32_t seekType) {
    return fmexport::guarded(FM_ERROR_GEN_FAILURE, [&]() -> uint32_t {
        selvor::FmSession *session = selvor::sessionFromHandle(h);
        if (session == nullptr) return FM_ERROR_INVALID_PARAMETER;
        return selvor::seek(*session, seekType);
    });
}

SELVOR_API uint32_t FMClose(FmHandle h) {
    return fmexport::guarded(FM_ERROR_GEN_FAILURE, [&]() -> uint32_t {
        selvor::FmSession *session = selvor::sessionFromHandle(h);
        if (session == nullptr) return FM_ERROR_INVALID_PARAMETER;
        selvor::close(session);
        return FM_ERROR_SUCCESS;
    });
}

}  // extern "C"
