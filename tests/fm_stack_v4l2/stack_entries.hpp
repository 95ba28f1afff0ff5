// The V4L2 stack's 33 entries, looked up by name in its library as selvor does, so that a test
// reaches this stack and not the simulated one of the same file name.
#pragma once

#include <dlfcn.h>
#include <fms_api.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fmv4l2_test {

struct StackEntries {
#define FMS_ENTRY(ret, name, params) ret(*name) params = nullptr;
#include <fms_entries.h>
#undef FMS_ENTRY
    bool complete = false;
};

// Loaded once for the program; never unloaded (the fake device keeps no pointer into it).
inline const StackEntries &stack() {
    static const StackEntries entries = [] {
        StackEntries e;
        void *module = dlopen(FM_V4L2_STACK, RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) return e;
        e.complete = true;
#define FMS_ENTRY(ret, name, params)                                \
    e.name = reinterpret_cast<ret(*) params>(dlsym(module, #name)); \
    e.complete = e.complete && e.name != nullptr;
#include <fms_entries.h>
#undef FMS_ENTRY
        return e;
    }();
    return entries;
}

// Every entry's name, in list order.
inline std::vector<std::string> entryNames() {
    return {
#define FMS_ENTRY(ret, name, params) #name,
#include <fms_entries.h>
#undef FMS_ENTRY
    };
}

}  // namespace fmv4l2_test
