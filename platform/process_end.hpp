// Whether the library that asks is being unloaded because its process ends. Each library
// whose unload path joins or waits for threads links its own copy (fmplatform_process_end):
// the answer belongs to the module, and on Windows that copy is the module's DllMain.
#pragma once

namespace platform {

// True once the system unloads the calling library because the process ends and has already
// ended its other threads: Windows, where DLL_PROCESS_DETACH carries a non-null reserved
// pointer then and comes before the library's static destructors. An unload path must then
// not join or wait for any other thread, nor call into libraries it loaded (the system
// unloads those first). False for an unload by FreeLibrary or dlclose, before any unload, and
// always on POSIX, where exit() runs the destructors while the other threads still run.
bool processEnding();

}  // namespace platform
