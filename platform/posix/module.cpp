// Loading libraries by their handset file name.
#include <dlfcn.h>

#include <string>

#include "backend.hpp"

namespace platform::backend {
namespace {

std::string narrow(const char16_t *text) {
    std::string s;
    for (; *text != 0; ++text) s += *text < 0x80 ? static_cast<char>(*text) : '?';
    return s;
}

// "NAME.dll" -> "libNAME.so"; other names are used as they are.
std::string sharedObjectName(const std::string &fileName) {
    const std::string dll = ".dll";
    if (fileName.size() > dll.size()) {
        std::string tail = fileName.substr(fileName.size() - dll.size());
        for (char &c : tail) c = static_cast<char>(c | 0x20);
        if (tail == dll) return "lib" + fileName.substr(0, fileName.size() - dll.size()) + ".so";
    }
    return fileName;
}

// The directory this library was loaded from: where the project's libraries sit together.
std::string ownDirectory() {
    if (auto base = moduleSearchBase()) return *base;
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void *>(&ownDirectory), &info) == 0 || info.dli_fname == nullptr)
        return {};
    std::string path = info.dli_fname;
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

ModuleHandle loadLibrary(const char16_t *fileName) {
    if (fileName == nullptr) return nullptr;
    std::string path;
    if (auto forced = modulePathOverride(fileName)) {
        if (forced->empty()) return nullptr;
        path = *forced;
    } else {
        path = sharedObjectName(narrow(fileName));
    }
    ModuleHandle module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module != nullptr || path.find('/') != std::string::npos) return module;
    const std::string base = ownDirectory();
    if (base.empty()) return nullptr;
    // The run path of the caller is not searched when dlopen is interposed (as the
    // sanitizers do): look beside this library as well, where the run path points.
    module = ::dlopen((base + "/" + path).c_str(), RTLD_NOW | RTLD_LOCAL);
    // Last, the installed simulated stack: kept out of the library path so that a real
    // stack (LD_LIBRARY_PATH, the system's directories, beside this library) always wins.
    if (module == nullptr)
        module = ::dlopen((base + "/" FM_FALLBACK_MODULE_SUBDIR "/" + path).c_str(),
                          RTLD_NOW | RTLD_LOCAL);
    return module;
}

void *findSymbol(ModuleHandle module, const char16_t *name) {
    if (module == nullptr || name == nullptr || symbolHidden(name)) return nullptr;
    return ::dlsym(module, narrow(name).c_str());
}

void freeLibrary(ModuleHandle module) {
    if (module != nullptr) ::dlclose(module);
}

}  // namespace platform::backend
