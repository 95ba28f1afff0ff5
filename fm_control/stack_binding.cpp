/*
 * Fills a session's table of stack functions by looking each name up in its module, stopping at
 * the first one missing.
 */
#include "stack_binding.hpp"

#include <cstring>
#include <platform.hpp>

#include "client_debug.hpp"
#include "session.hpp"

namespace selvor {
namespace {

// "Failed to load '<name>'", built without the heap.
struct EntryLoadFailure {
    static constexpr size_t kUnits = 64;
    char16_t text[kUnits] = {};
    explicit EntryLoadFailure(const char16_t *name) {
        size_t n = 0;
        auto append = [&](const char16_t *part) {
            // The bound keeps the last unit zero, so a long name is cut but the text stays
            // terminated.
            for (; *part != 0 && n + 1 < kUnits; ++part) text[n++] = *part;
        };
        append(u"Failed to load '");
        append(name);
        append(u"'");
    }
};

}  // namespace

bool ResolveStackEntries(FmSession &session) {
    // The table is laid out as kStackEntryCount addresses in name order.
    void *addresses[kStackEntryCount] = {};
    for (size_t i = 0; i < kStackEntryCount; ++i) {
        addresses[i] = platform::findSymbol(session.stackModule(), kStackEntryNames[i]);
        if (addresses[i] == nullptr) {
            clientDebugText(EntryLoadFailure(kStackEntryNames[i]).text);
            return false;
        }
    }
    FmStackEntries entries;
    // A plain copy works because the struct is exactly kStackEntryCount pointers in name order. A
    // failed lookup returns earlier, leaving the session's entries untouched.
    std::memcpy(static_cast<void *>(&entries), addresses, sizeof addresses);
    session.setEntries(entries);
    return true;
}

}  // namespace selvor
