// The binding to the vendor FM stack: resolving its entries and keeping the current stack band.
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

// Looks up every entry in table order in the session's stack module. At the first missing
// one, sends "Failed to load '<name>'" to the debug function and returns false at once.
bool ResolveStackEntries(FmSession &session);

// Stores the band and hands its low 8 bits to FM_SetBand; a refused band is not kept.
// Returns the stack's result.
uint32_t SetStackBand(FmSession &session, int32_t band);
int32_t GetStackBand(const FmSession &session);

// FM_Tune for a step of the library's own (a seek's wrap or continuation) whose "tune" report
// is not published: the next one is swallowed, but only when the stack accepted the tune, for
// a refused tune is never answered. Returns the stack's result.
uint32_t TuneUnreported(FmSession &session, uint32_t kHz);

}  // namespace selvor
