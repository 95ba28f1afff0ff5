// The 33 entries of the vendor FM stack, resolved by name when a session opens.
#pragma once

#include <fms_api.h>

#include <cstddef>

namespace selvor {

// Entry names in resolution order.
inline constexpr const char16_t *kStackEntryNames[] = {
    u"FM_GetCurrentStatus", u"FM_Create",          u"FM_Init",
    u"FM_Deinit",           u"FM_Destroy",         u"FM_Enable",
    u"FM_Disable",          u"FM_MuteRadio",       u"FM_GetBandMode",
    u"FM_SetBand",          u"FM_GetDemphMode",    u"FM_SetDeemphasisMode",
    u"FM_Seek",             u"FM_RssiSearchLevel", u"FM_GetRSSISearchLevel",
    u"FM_Tune",             u"FM_GetCurrentFreq",  u"FM_RssiGet",
    u"FM_SetVolume",        u"FM_GetVolume",       u"FM_GetMuteMode",
    u"FM_GetMoSt",          u"FM_SetMoSt",         u"FM_SetAudioPath",
    u"FM_SetRDS",           u"FM_SetRdsRbds",      u"FM_SetPauseDuration",
    u"FM_SetPauseLevel",    u"FM_GetMostBlend",    u"FM_SetStereoBlend",
    u"FM_GetAFFreq",        u"FM_SetAF",           u"FM_AudioEnable",
};
inline constexpr size_t kStackEntryCount = sizeof kStackEntryNames / sizeof kStackEntryNames[0];
static_assert(kStackEntryCount == 33);

// The resolved entries, in the order of kStackEntryNames. Every entry but FM_Init, FM_Create
// and FM_Deinit takes the stack session handle first. Entries are called from client threads
// and, for FM_SetBand, FM_Tune and FM_Seek, from inside the stack's own event callback.
struct FmStackEntries {
    // Fills status[0..2] synchronously; accepted (0/2) or refused.
    uint32_t (*FM_GetCurrentStatus)(FmStackHandle, uint32_t *) = nullptr;
    // Creates the stack session; 0 and a non-zero *handle mean success.
    uint32_t (*FM_Create)(uint32_t *, FmStackCallback, FmStackHandle *) = nullptr;
    uint32_t (*FM_Init)() = nullptr;  // 0 = success
    uint32_t (*FM_Deinit)() = nullptr;
    uint32_t (*FM_Destroy)(FmStackHandle) = nullptr;
    uint32_t (*FM_Enable)(FmStackHandle) = nullptr;   // completes as "power on"
    uint32_t (*FM_Disable)(FmStackHandle) = nullptr;  // completes as "power off"
    uint32_t (*FM_MuteRadio)(FmStackHandle, uint32_t) = nullptr;
    void *FM_GetBandMode = nullptr;  // never called
    uint32_t (*FM_SetBand)(FmStackHandle, uint8_t) = nullptr;
    uint32_t (*FM_GetDemphMode)(FmStackHandle) = nullptr;  // reports "get deemphasis mode"
    uint32_t (*FM_SetDeemphasisMode)(FmStackHandle, uint8_t) = nullptr;
    uint32_t (*FM_Seek)(FmStackHandle, uint32_t stop, uint32_t upward) = nullptr;
    uint32_t (*FM_RssiSearchLevel)(FmStackHandle, uint32_t) = nullptr;
    uint32_t (*FM_GetRSSISearchLevel)(FmStackHandle) = nullptr;  // "get rssi search level"
    uint32_t (*FM_Tune)(FmStackHandle, uint32_t kHz) = nullptr;  // completes as "tune"
    void *FM_GetCurrentFreq = nullptr;                           // never called
    uint32_t (*FM_RssiGet)(FmStackHandle) = nullptr;             // reports "get rssi"
    uint32_t (*FM_SetVolume)(FmStackHandle, int16_t, uint32_t) = nullptr;
    void *FM_GetVolume = nullptr;                              // never called
    uint32_t (*FM_GetMuteMode)(FmStackHandle) = nullptr;       // reports "get mute mode"
    uint32_t (*FM_GetMoSt)(FmStackHandle) = nullptr;           // reports "get Mo/St"
    uint32_t (*FM_SetMoSt)(FmStackHandle, uint32_t) = nullptr;
    uint32_t (*FM_SetAudioPath)(FmStackHandle, uint32_t) = nullptr;
    uint32_t (*FM_SetRDS)(FmStackHandle, uint32_t on) = nullptr;
    void *FM_SetRdsRbds = nullptr;       // never called
    void *FM_SetPauseDuration = nullptr;  // never called
    void *FM_SetPauseLevel = nullptr;     // never called
    uint32_t (*FM_GetMostBlend)(FmStackHandle) = nullptr;  // reports "get Mo/St blend"
    uint32_t (*FM_SetStereoBlend)(FmStackHandle, uint32_t) = nullptr;
    void *FM_GetAFFreq = nullptr;  // never called
    uint32_t (*FM_SetAF)(FmStackHandle, uint32_t) = nullptr;
    void *FM_AudioEnable = nullptr;  // never called
};
static_assert(sizeof(FmStackEntries) == kStackEntryCount * sizeof(void *));

}  // namespace selvor
