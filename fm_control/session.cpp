// Creation and destruction of the FM session, and its binding to the stack session.
#include "session.hpp"

#include "allocation.hpp"
#include "stack_binding.hpp"

namespace selvor {

FmSession::FmSession(platform::ModuleHandle module, FmSettings *libSettings)
    : notifier_(this, libSettings != nullptr ? &libSettings->frequency : nullptr),
      stackModule_(module),
      settings_(libSettings) {}

FmSession::~FmSession() {
    // No stack event may run on the session while it is torn down.
    retireActiveSession(this);
    notifier_.tearDown();
    if (stackModule_ != nullptr) {
        platform::freeLibrary(stackModule_);
        stackModule_ = nullptr;
    }
}

uint32_t FmSession::createStackSession(FmStackCallback callback, FmStackHandle *handle) {
    createWord_ = 0;
    const uint32_t created = entries_.FM_Create(&createWord_, callback, handle);
    if (created == 0 && *handle != 0) stackHandle_ = *handle;
    return created;
}

uint32_t FmSession::setStackBand(int32_t band) {
    // Stored before the call, so that an answer the call brings (from inside it) finds the new
    // band.
    // A refused band never took effect: the stored one goes back, unless another switch
    // replaced it meanwhile.
    const int32_t before = stackBand_.exchange(band);
    const uint32_t result = entries_.FM_SetBand(stackHandle_, static_cast<uint8_t>(band));
    if (!stackAccepted(result)) {
        int32_t expected = band;
        stackBand_.compare_exchange_strong(expected, before);
    }
    return result;
}

uint32_t FmSession::tuneUnreported(uint32_t kHz) {
    // Cleared before the call: the report may come from inside it or on the stack's thread
    // before it returns.
    reportNextTune_.store(0);
    const uint32_t result = entries_.FM_Tune(stackHandle_, kHz);
    if (!stackAccepted(result)) reportNextTune_.store(1);
    return result;
}

void *FmSession::operator new(size_t size, const std::nothrow_t &) noexcept {
    return allocateBytes(size);
}

void *FmSession::operator new(size_t size) {
    void *memory = allocateBytes(size);
    if (memory == nullptr) throw std::bad_alloc();
    return memory;
}

void FmSession::operator delete(void *memory) noexcept {
    freeMemory(memory);
}

void FmSession::operator delete(void *memory, const std::nothrow_t &) noexcept {
    freeMemory(memory);
}

}  // namespace selvor
