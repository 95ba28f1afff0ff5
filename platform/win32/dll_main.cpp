// The library's entry point: it keeps its module handle on process attach and gives back its
// window class on detach. Nothing here may wait or load another library.
#include "dll_main.hpp"

namespace platform::backend {
namespace {
HINSTANCE module = nullptr;
}

HINSTANCE ownModule() {
    return module;
}

}  // namespace platform::backend

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    switch (reason) {
        case DLL_PROCESS_ATTACH:
            platform::backend::module = instance;
            ::DisableThreadLibraryCalls(instance);
            break;
        case DLL_PROCESS_DETACH:
            // At process exit (reserved != NULL) the system takes everything back itself.
            if (reserved == nullptr) platform::backend::unregisterWindowClass();
            break;
        default:
            break;
    }
    return TRUE;
}
