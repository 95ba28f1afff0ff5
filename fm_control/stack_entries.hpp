// The 33 entries of the vendor FM stack, resolved by name when a session opens. The names,
// their order and the slots all come from the one entry list, fms_entries.h, where each
// entry's contract is written.
#pragma once

#include <fms_api.h>

#include <cstddef>
#include <string_view>

namespace selvor {

// Entry names in resolution order: the list's order.
inline constexpr const char16_t *kStackEntryNames[] = {
#define FMS_ENTRY(ret, name, params) u"" #name,
#include <fms_entries.h>
#undef FMS_ENTRY
};
inline constexpr size_t kStackEntryCount = sizeof kStackEntryNames / sizeof kStackEntryNames[0];
static_assert(kStackEntryCount == FMS_ENTRY_COUNT && kStackEntryCount == 33);

// The resolved entries, one slot per entry in the order of kStackEntryNames; resolution
// fills the table as kStackEntryCount addresses in that order. Every entry but FM_Init,
// FM_Create and FM_Deinit takes the stack session handle first. Entries are called from
// client threads and, for FM_SetBand, FM_Tune and FM_Seek, from inside the stack's own event
// callback. Eight of them are resolved but never called: FM_GetBandMode, FM_GetCurrentFreq,
// FM_GetVolume, FM_SetRdsRbds, FM_SetPauseDuration, FM_SetPauseLevel, FM_GetAFFreq and
// FM_AudioEnable.
struct FmStackEntries {
// The arguments form a declarator, which parentheses would break.
// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define FMS_ENTRY(ret, name, params) ret(*name) params = nullptr;
#include <fms_entries.h>
#undef FMS_ENTRY
};
static_assert(sizeof(FmStackEntries) == kStackEntryCount * sizeof(void *));

// Slot i is entry i of the list, under the name kStackEntryNames[i] looks up.
#define FMS_ENTRY(ret, name, params)                                                          \
    static_assert(offsetof(FmStackEntries, name) == FMS_ENTRY_INDEX_##name * sizeof(void *),  \
                  "the slot of " #name " is not its place in the list");                      \
    static_assert(std::u16string_view(kStackEntryNames[FMS_ENTRY_INDEX_##name]) == u"" #name, \
                  "the name looked up for " #name " is not its own");
#include <fms_entries.h>
#undef FMS_ENTRY

}  // namespace selvor
