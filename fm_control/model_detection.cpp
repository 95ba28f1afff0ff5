/*
 * Searches the device's OEM text for known model identifiers at library load and keeps the 0 or 1
 * result in the shared library state.
 */
#include "model_detection.hpp"

#include <platform.hpp>
#include <utf16_format.hpp>

#include "library_state.hpp"

namespace selvor {
namespace {

constexpr const char16_t *kModelIdentifiers[] = {u"M5521", u"M5524"};

// Runs when the library is loaded, as the handset's process attach does.
__attribute__((constructor)) void detectModelAtLoad() {
    detectModel();
}

}  // namespace

uint8_t modelFlagForOemText(const char16_t *text) {
    if (text == nullptr) return 0;
    for (const char16_t *model : kModelIdentifiers) {
        if (platform::textContains(text, model)) return 1;
    }
    return 0;
}

void detectModel() {
    char16_t text[kOemInfoUnits] = {};
    // A failed read counts as empty text, which matches no identifier and gives 0.
    if (!platform::oemInfo(text, kOemInfoUnits)) text[0] = 0;
    // Guarantees a terminator even if all 128 units were filled.
    text[kOemInfoUnits - 1] = 0;
    library().modelFlag.store(modelFlagForOemText(text), std::memory_order_relaxed);
}

}  // namespace selvor
