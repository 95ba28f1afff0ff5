// The registry is the system's: values are written under HKEY_CURRENT_USER with
// RegOpenKeyExW and RegSetValueExW, into keys that exist already (keys are never created).
//
// The test hooks move the root into a volatile key of this process's own,
// HKCU\Software\FmRadioHandset\Test-<process id>, so that test processes running side by side
// under one user do not see each other's values.
#include <windows.h>

#include <mutex>
#include <string>

#include "backend.hpp"
#include "last_error_keeper.hpp"
#include "wide_text.hpp"

namespace platform::backend {
namespace {

constexpr const char16_t *kHandsetKeys[] = {u"ControlPanel\\Volume",
                                            u"ControlPanel\\Notifications\\ShellOverrides"};

struct Root {
    std::mutex lock;
    HKEY key = HKEY_CURRENT_USER;  // guarded by lock
    std::wstring testPath;         // guarded by lock; empty while the real root is used
};

// Never destroyed: a library that closes its session while the process exits still writes
// its values after the static destructors have run.
Root &root() {
    static Root *r = new Root;
    return *r;
}

bool createVolatileKey(HKEY parent, const std::wstring &path, HKEY *out) {
    return ::RegCreateKeyExW(parent, path.c_str(), 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                             nullptr, out, nullptr) == ERROR_SUCCESS;
}

// The process's own test root, made on first use; r.lock is held.
HKEY testRoot(Root &r) {
    if (r.testPath.empty()) {
        r.testPath = L"Software\\FmRadioHandset\\Test-" + std::to_wstring(::GetCurrentProcessId());
        ::RegDeleteTreeW(HKEY_CURRENT_USER, r.testPath.c_str());
        HKEY key = nullptr;
        if (!createVolatileKey(HKEY_CURRENT_USER, r.testPath, &key)) {
            r.testPath.clear();
            return HKEY_CURRENT_USER;
        }
        r.key = key;
    }
    return r.key;
}

}  // namespace

bool registryWriteDword(const char16_t *keyPath, const char16_t *valueName, uint32_t value) {
    if (keyPath == nullptr || valueName == nullptr) return false;
    const LastErrorKeeper keeper;
    Root &r = root();
    std::lock_guard<std::mutex> guard(r.lock);
    HKEY key = nullptr;
    if (::RegOpenKeyExW(r.key, wide(keyPath), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return false;
    const DWORD data = value;
    const bool written =
        ::RegSetValueExW(key, wide(valueName), 0, REG_DWORD, reinterpret_cast<const BYTE *>(&data),
                         sizeof data) == ERROR_SUCCESS;
    ::RegCloseKey(key);
    return written;
}

void registryReset() {
    const LastErrorKeeper keeper;
    Root &r = root();
    std::lock_guard<std::mutex> guard(r.lock);
    HKEY base = testRoot(r);
    if (base == HKEY_CURRENT_USER) return;  // no private root: leave the user's keys alone
    ::RegDeleteTreeW(base, nullptr);
    for (const char16_t *path : kHandsetKeys) {
        HKEY key = nullptr;
        if (createVolatileKey(base, wide(path), &key)) ::RegCloseKey(key);
    }
}
void registryRemoveKey(const char16_t *keyPath) {
    if (keyPath == nullptr) return;
    const LastErrorKeeper keeper;
    Root &r = root();
    std::lock_guard<std::mutex> guard(r.lock);
    HKEY base = testRoot(r);
    if (base == HKEY_CURRENT_USER) return;
    ::RegDeleteTreeW(base, wide(keyPath));
}
bool registryReadDword(const char16_t *keyPath, const char16_t *valueName, uint32_t *value) {
    if (keyPath == nullptr || valueName == nullptr || value == nullptr) return false;
    const LastErrorKeeper keeper;
    Root &r = root();
    std::lock_guard<std::mutex> guard(r.lock);
    DWORD data = 0;
    DWORD size = sizeof data;
    if (::RegGetValueW(testRoot(r), wide(keyPath), wide(valueName), RRF_RT_REG_DWORD, nullptr,
                       &data, &size) != ERROR_SUCCESS)
        return false;
    *value = data;
    return true;
}

}  // namespace platform::backend
