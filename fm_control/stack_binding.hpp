// The binding to the vendor FM stack: its file name, its bands, its results and resolving its
// entries.
#pragma once

#include <fms_api.h>

#include <cstdint>

namespace selvor {

class FmSession;

// The stack module's file name on the handset.
inline constexpr const char16_t *kStackModuleName = u"FMS_API.dll";

// Stack bands and the band property's combined range, which the library serves by switching
// between the two stack bands.
inline constexpr int32_t kStackBandHigh = 0;  // 87500 to 108000 kHz
inline constexpr int32_t kStackBandLow = 1;   // 76000 to 91000 kHz
inline constexpr uint32_t kBandCombined = 2;  // 76000 to 108000 kHz
inline constexpr uint32_t kCombinedBottomKHz = 76000;
inline constexpr uint32_t kCombinedTopKHz = 108000;
// Where the two stack bands meet: a tune below it needs the low band, above it the high band.
inline constexpr uint32_t kBandSwitchKHz = 91000;
// The lowest frequency of the high band; a seek stopped between it and kBandSwitchKHz carries
// on in the other band.
inline constexpr uint32_t kHighBandBottomKHz = 87500;

// A stack result counts as accepted when it is "successed" or "pending".
inline bool stackAccepted(uint32_t result) {
    return result == FMS_SUCCESSED || result == FMS_PENDING;
}

// Looks up every entry in table order in the session's stack module and gives the session
// the table. At the first missing one, sends "Failed to load '<name>'" to the debug function
// and returns false at once.
bool ResolveStackEntries(FmSession &session);

}  // namespace selvor
