// exit() runs the libraries' destructors while the process's other threads still run: an
// unload path may join them as on an unload by dlclose.
#include "process_end.hpp"

namespace platform {

bool processEnding() {
    return false;
}

}  // namespace platform
