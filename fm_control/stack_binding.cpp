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
        addresses[i] = platform::findSymbol(session.stackModule, kStackEntryNames[i]);
        if (addresses[i] == nullptr) {
            clientDebugText(EntryLoadFailure(kStackEntryNames[i]).text);
            return false;
        }
    }
    std::memcpy(static_cast<void *>(&session.entries), addresses, sizeof addresses);
    return true;
}

uint32_t SetStackBand(FmSession &session, int32_t band) {
    // Stored before the call, so that an answer the call brings (from inside it) finds the new
    // band.
    // A refused band never took effect: the stored one goes back, unless another switch
    // replaced it meanwhile.
    const int32_t before = session.stackBand.exchange(band);
    const uint32_t result =
        session.entries.FM_SetBand(session.stackHandle, static_cast<uint8_t>(band));
    if (!stackAccepted(result)) {
        int32_t expected = band;
        session.stackBand.compare_exchange_strong(expected, before);
    }
    return result;
}

int32_t GetStackBand(const FmSession &session) {
    return session.stackBand.load();
}

uint32_t TuneUnreported(FmSession &session, uint32_t kHz) {
    // Cleared before the call: the report may come from inside it or on the stack's thread
    // before it returns.
    session.reportNextTune.store(0);
    const uint32_t result = session.entries.FM_Tune(session.stackHandle, kHz);
    if (!stackAccepted(result)) session.reportNextTune.store(1);
    return result;
}

}  // namespace selvor
