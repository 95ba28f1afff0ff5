// The entry point of a library that joins threads at unload. A process that ends has ended
// its other threads before the system unloads its libraries, and says so to each DllMain;
// the C run-time runs the library's static destructors after DllMain returns, so they can
// tell that end from a FreeLibrary. Nothing here may wait or load another library.
#include "process_end.hpp"

#include <windows.h>

#include <atomic>

namespace platform {
namespace {
std::atomic<bool> ending{false};
}

bool processEnding() {
    return ending.load();
}

}  // namespace platform

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) ::DisableThreadLibraryCalls(instance);
    if (reason == DLL_PROCESS_DETACH && reserved != nullptr) platform::ending.store(true);
    return TRUE;
}
