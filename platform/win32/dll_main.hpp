// What the platform library learns when the process loads it.
#pragma once

#include <windows.h>

namespace platform::backend {

// The platform library's own module: where its directory is looked up and its window class
// belongs.
HINSTANCE ownModule();

// Called from DllMain when the process unloads the library: the window class goes with it.
void unregisterWindowClass();

}  // namespace platform::backend
