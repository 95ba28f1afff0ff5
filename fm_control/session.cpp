// Creation and destruction of the FM session.
#include "session.hpp"

#include "allocation.hpp"

namespace selvor {

FmSession::FmSession(platform::ModuleHandle module, FmSettings *libSettings) {
    // The queue, the registration and handedOut start empty by their initialisers.
    reportNextTune.store(1);
    notifyWindow.store(nullptr);
    notifyMessage.store(0);
    handedOut = nullptr;
    stackBand.store(0);
    stackModule = module;
    settings = libSettings;
    rdsBuffer = static_cast<uint8_t *>(allocateBytes(kRdsInitialCapacity));
    rdsPi = kRdsNotSynchronised;
    rdsHeld = 0;
    // A buffer that could not be made holds nothing; usable() reports the session unusable.
    rdsCapacity = rdsBuffer != nullptr ? kRdsInitialCapacity : 0;
    completionEvent = platform::createEvent();
    notifyEvent.store(nullptr);
}

FmSession::~FmSession() {
    // No stack event may run on the session while it is torn down.
    retireActiveSession(this);
    tearDownNotifications();
    if (stackModule != nullptr) {
        platform::freeLibrary(stackModule);
        stackModule = nullptr;
    }
    if (completionEvent != nullptr) {
        platform::closeEvent(completionEvent);
        completionEvent = nullptr;
    }
    freeMemory(rdsBuffer);
    rdsBuffer = nullptr;
    rdsHeld = 0;
    rdsCapacity = 0;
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
