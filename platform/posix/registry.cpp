// The handset registry, emulated in-process: the current user's root with the two keys that
// a handset has.
#include <map>
#include <mutex>

#include "backend.hpp"

namespace platform::backend {
namespace {

using Values = std::map<std::u16string, uint32_t>;

struct Registry {
    std::mutex lock;
    std::map<std::u16string, Values> keys;  // guarded by lock
    Registry() { reset(); }
    void reset() {
        keys.clear();
        keys[u"ControlPanel\\Volume"];
        keys[u"ControlPanel\\Notifications\\ShellOverrides"];
    }
};

// Never destroyed: a library that closes its session while the process exits still writes
// its values after the static destructors have run.
Registry &registry() {
    static Registry *r = new Registry;
    return *r;
}

}  // namespace

bool registryWriteDword(const char16_t *keyPath, const char16_t *valueName, uint32_t value) {
    if (keyPath == nullptr || valueName == nullptr) return false;
    Registry &r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto key = r.keys.find(keyPath);
    if (key == r.keys.end()) return false;  // keys are never created
    key->second[valueName] = value;
    return true;
}

void registryReset() {
    Registry &r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.reset();
}

void registryRemoveKey(const char16_t *keyPath) {
    if (keyPath == nullptr) return;
    Registry &r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.keys.erase(keyPath);
}

bool registryReadDword(const char16_t *keyPath, const char16_t *valueName, uint32_t *value) {
    if (keyPath == nullptr || valueName == nullptr || value == nullptr) return false;
    Registry &r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto key = r.keys.find(keyPath);
    if (key == r.keys.end()) return false;
    auto found = key->second.find(valueName);
    if (found == key->second.end()) return false;
    *value = found->second;
    return true;
}

}  // namespace platform::backend
