// Loading libraries by their handset file name with LoadLibraryW: the system's search (the
// program's directory, the system directories, PATH) first, then beside this library, then
// its fallback subdirectory, where the simulated stack is installed.
#include <windows.h>

#include <string>

#include "backend.hpp"
#include "dll_main.hpp"
#include "last_error_keeper.hpp"
#include "wide_text.hpp"

namespace platform::backend {
namespace {

// The directory this library was loaded from: where the project's libraries sit together.
std::wstring ownDirectory() {
    if (auto base = moduleSearchBase()) return widenUtf8(*base);
    wchar_t path[MAX_PATH];
    const DWORD n = ::GetModuleFileNameW(ownModule(), path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return {};
    std::wstring directory(path, n);
    const size_t slash = directory.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : directory.substr(0, slash);
}

// A full path with backslashes, so that the library's own dependencies are found beside it.
// A path such as "/usr/lib/x.dll" is taken on the current drive, as Windows takes it.
HMODULE loadFromPath(std::wstring path) {
    for (wchar_t &c : path)
        if (c == L'/') c = L'\\';
    wchar_t full[MAX_PATH];
    const DWORD n = ::GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
    if (n == 0 || n >= MAX_PATH) return nullptr;
    return ::LoadLibraryExW(full, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

bool hasDirectory(const std::wstring &path) {
    return path.find_first_of(L"\\/:") != std::wstring::npos;
}

// A missing library fails quietly, without the system's message box.
class QuietErrors {
  public:
    QuietErrors() : previous_(::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX)) {}
    ~QuietErrors() { ::SetErrorMode(previous_); }
    QuietErrors(const QuietErrors &) = delete;
    QuietErrors &operator=(const QuietErrors &) = delete;

  private:
    UINT previous_;
};

}  // namespace

ModuleHandle loadLibrary(const char16_t *fileName) {
    if (fileName == nullptr) return nullptr;
    const LastErrorKeeper keeper;
    const QuietErrors quiet;
    if (auto forced = modulePathOverride(fileName)) {
        if (forced->empty()) return nullptr;
        const std::wstring path = widenUtf8(*forced);
        return hasDirectory(path) ? loadFromPath(path) : ::LoadLibraryW(path.c_str());
    }
    const std::wstring name = wide(fileName);
    if (hasDirectory(name)) return loadFromPath(name);
    if (HMODULE module = ::LoadLibraryW(name.c_str())) return module;
    const std::wstring base = ownDirectory();
    if (base.empty()) return nullptr;
    if (HMODULE module = loadFromPath(base + L"\\" + name)) return module;
    // Last, the installed simulated stack: kept out of the search so that a real stack
    // always wins.
    return loadFromPath(base + L"\\" FM_FALLBACK_MODULE_SUBDIR L"\\" + name);
}

void *findSymbol(ModuleHandle module, const char16_t *name) {
    if (module == nullptr || name == nullptr || symbolHidden(name)) return nullptr;
    const LastErrorKeeper keeper;
    return reinterpret_cast<void *>(
        ::GetProcAddress(static_cast<HMODULE>(module), narrowAscii(name).c_str()));
}

void freeLibrary(ModuleHandle module) {
    if (module == nullptr) return;
    const LastErrorKeeper keeper;
    ::FreeLibrary(static_cast<HMODULE>(module));
}

}  // namespace platform::backend
