// The scriptable stack's entries are written out one by one, each recording its own
// arguments; the stack's entry list decides which must exist. A missing definition would
// still link (the declaration alone exports nothing), so the loaded library is asked for
// every name of the list.
#include <gtest/gtest.h>

#include <lib_file.hpp>
#include <platform.hpp>
#include <test_hooks.hpp>

#include "test_stack.hpp"

namespace fm_test_stack {
namespace {

TEST(TestStackEntries, TheLibraryExportsEveryEntryOfTheList) {
    platform::hooks::setModulePath(u"FMS_API.dll", std::string(FM_LIB_FILE("fm_test_stack")));
    platform::ModuleHandle module = platform::loadLibrary(u"FMS_API.dll");
    ASSERT_NE(module, nullptr);
    size_t found = 0;
#define FMS_ENTRY(ret, name, params)                                    \
    if (platform::findSymbol(module, u"" #name) != nullptr) {           \
        ++found;                                                        \
    } else {                                                            \
        ADD_FAILURE() << #name " is in fms_entries.h but not exported"; \
    }
#include <fms_entries.h>
#undef FMS_ENTRY
    EXPECT_EQ(found, size_t{FMS_ENTRY_COUNT});
    platform::freeLibrary(module);
    platform::hooks::clearModulePaths();
}

}  // namespace
}  // namespace fm_test_stack
