// What tests make the loader do instead of its search: a forced path per file name, another
// base directory, entry names reported missing (a stack that lacks entries).
#include <map>
#include <mutex>
#include <set>

#include "backend.hpp"

namespace platform::backend {
namespace {

struct Overrides {
    std::mutex lock;
    std::map<std::u16string, std::string> paths;  // guarded by lock
    std::set<std::u16string> hiddenSymbols;       // guarded by lock
    std::optional<std::string> searchBase;        // guarded by lock
};

Overrides &overrides() {
    static Overrides o;
    return o;
}

}  // namespace

std::optional<std::string> modulePathOverride(const char16_t *fileName) {
    Overrides &o = overrides();
    std::lock_guard<std::mutex> guard(o.lock);
    auto it = o.paths.find(fileName);
    if (it == o.paths.end()) return std::nullopt;
    return it->second;
}

std::optional<std::string> moduleSearchBase() {
    Overrides &o = overrides();
    std::lock_guard<std::mutex> guard(o.lock);
    return o.searchBase;
}

bool symbolHidden(const char16_t *name) {
    Overrides &o = overrides();
    std::lock_guard<std::mutex> guard(o.lock);
    return o.hiddenSymbols.count(name) != 0;
}

void setModulePath(const char16_t *fileName, const char *path) {
    if (fileName == nullptr) return;
    Overrides &o = overrides();
    std::lock_guard<std::mutex> guard(o.lock);
    o.paths[fileName] = path == nullptr ? std::string() : std::string(path);
}

void setModuleSearchBase(const char *directory) {
    Overrides &o = overrides();
    std::lock_guard<std::mutex> guard(o.lock);
    o.searchBase = directory == nullptr ? std::string() : std::string(directory);
}

void clearModulePaths() {
    Overrides &o = overrides();
    std::lock_guard<std::mutex> guard(o.lock);
    o.paths.clear();
    o.hiddenSymbols.clear();
    o.searchBase.reset();
}

void setHiddenSymbols(const char16_t *const *names, size_t count) {
    std::set<std::u16string> hidden;
    for (size_t i = 0; i < count; ++i)
        if (names[i] != nullptr) hidden.insert(names[i]);
    Overrides &o = overrides();
    std::lock_guard<std::mutex> guard(o.lock);
    o.hiddenSymbols = std::move(hidden);
}

}  // namespace platform::backend
