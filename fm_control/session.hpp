// The one FM session of the process; its address is the handle that FMOpen returns. It binds
// the stack and owns the two halves of the traffic with it: the command synchroniser (a
// request and the report that answers it) and the notifier (what goes to the client).
#pragma once

#include <selvor.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <platform.hpp>

#include "command_sync.hpp"
#include "library_state.hpp"
#include "notifier.hpp"
#include "stack_entries.hpp"

namespace selvor {

class FmSession {
  public:
    // Check usable() afterwards: construction does not fail loudly when memory is short.
    FmSession(platform::ModuleHandle module, FmSettings *settings);
    FmSession(const FmSession &) = delete;
    FmSession &operator=(const FmSession &) = delete;

    // Sessions live in selvor's heap, so that a failed allocation shows as a null session
    // (and tests can make it fail): use new (std::nothrow).
    static void *operator new(size_t size, const std::nothrow_t &) noexcept;
    static void *operator new(size_t size);  // throws std::bad_alloc
    static void operator delete(void *memory) noexcept;
    static void operator delete(void *memory, const std::nothrow_t &) noexcept;

    // Stack event handlers, in slot order; each runs on the stack's thread and returns 0.
    // payload: the event record's bytes from FMS_EVENT_PAYLOAD_OFFSET on.
    virtual uint32_t onCommandStatus(const uint8_t *payload);
    virtual uint32_t onEventType7(uint8_t value);
    virtual uint32_t onEventType2(const uint8_t *payload);
    virtual uint32_t onEventType5(const uint8_t *payload);
    // Payload: 16-bit byte count, two unused bytes, the address of the bytes at offset 4.
    virtual uint32_t onRdsData(const uint8_t *payload);
    // Stops stack events reaching the session first, then frees every record and resource.
    virtual ~FmSession();

    // False when construction could not allocate the RDS buffer or the completion event.
    bool usable() const { return notifier_.usable() && commands_.usable(); }

    CommandSync &commands() { return commands_; }
    Notifier &notifier() { return notifier_; }
    const Notifier &notifier() const { return notifier_; }

    // The client's side of the notifier, for the exports.
    void registerWindow(platform::WindowHandle window, uint32_t message) {
        notifier_.registerWindow(window, message);
    }
    void registerEvent(platform::EventHandle event) { notifier_.registerEvent(event); }
    uint32_t takeNotification(FmNotification **out) { return notifier_.takeNotification(out); }
    // Stack thread: see Notifier::publishFrequencyChange.
    void publishFrequencyChange(uint32_t frequency, uint32_t reason) {
        notifier_.publishFrequencyChange(frequency, reason);
    }

    // --- the stack binding ---
    platform::ModuleHandle stackModule() const { return stackModule_; }
    const FmStackEntries &entries() const { return entries_; }
    void setEntries(const FmStackEntries &entries) { entries_ = entries; }
    FmSettings &settings() const { return *settings_; }
    FmStackHandle stackHandle() const { return stackHandle_; }
    // FM_Create with the session's create word and callback; the handle it writes to *handle
    // becomes the session's when the stack returns 0 with a handle. Returns the stack's result.
    uint32_t createStackSession(FmStackCallback callback, FmStackHandle *handle);

    // Stores the band and hands its low 8 bits to FM_SetBand; a refused band is not kept.
    // Returns the stack's result.
    uint32_t setStackBand(int32_t band);
    int32_t stackBand() const { return stackBand_.load(); }
    // FM_Tune for a step of the library's own (a seek's wrap or continuation) whose "tune"
    // report is not published: the next one is swallowed, but only when the stack accepted
    // the tune, for a refused tune is never answered. Returns the stack's result.
    uint32_t tuneUnreported(uint32_t kHz);
    // Stack thread, for a "tune" report: false when it answers a tune of the library's own
    // (swallowed once), true when it is to be published.
    bool takeTuneReport() { return reportNextTune_.exchange(1) != 0; }

  private:
    CommandSync commands_;
    Notifier notifier_;

    std::atomic<int32_t> stackBand_{0};
    std::atomic<uint8_t> reportNextTune_{1};
    FmStackEntries entries_;
    platform::ModuleHandle stackModule_ = nullptr;
    FmSettings *settings_ = nullptr;
    FmStackHandle stackHandle_ = 0;
    uint32_t createWord_ = 0;
};

}  // namespace selvor
