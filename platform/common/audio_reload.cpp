// The audio system's reload of its volume settings from the registry. Neither system has
// one: the request is counted, so that tests see that it was made.
#include <atomic>

#include "backend.hpp"

namespace platform::backend {
namespace {
std::atomic<uint32_t> reloads{0};
}  // namespace

void audioReloadSettings() {
    reloads.fetch_add(1);
}

uint32_t audioReloadCount() {
    return reloads.load();
}

}  // namespace platform::backend
