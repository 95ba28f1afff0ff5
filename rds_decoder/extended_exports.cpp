// The read-out exports of the full view. Each getter copies one published section.
#include <tavrin_extended.h>

#include <cstring>

namespace {

constexpr int32_t kFailed = -1;

// Needs room for at least one unit; the getters check pointer and size before calling it.
void writeEmpty(RdsChar *out) {
    out[0] = 0;
}

// Fills in what a text that never arrived reports: no A/B flag, no version, no length. A null info
// is allowed, since the description is optional to the caller.
void emptyInfo(RdsExTextInfo *info) {
    if (info == nullptr) return;
    info->abFlag = -1;
    info->version = RDSEX_TEXT_NONE;
    info->length = 0;
    info->complete = 0;
}

}  // namespace

extern "C" {

// Constant, so a caller that polls for a new count never sees one.
TAVRIN_API uint32_t RdsExGetChangeCount(void) {
    return 0;
}

// Succeeds with all six station values at -1 (unknown) and both trailing counters at 0; only a
// null pointer fails.
TAVRIN_API int32_t RdsExGetStation(RdsExStation *station) {
    if (station == nullptr) return kFailed;
    *station = RdsExStation{-1, -1, -1, -1, -1, -1, 0, 0};
    return 0;
}

TAVRIN_API int32_t RdsExGetCountry(RdsExCountry *country) {
    if (country == nullptr) return kFailed;
    *country = RdsExCountry{};
    // The value-initialised struct already holds empty strings, but 0 could be read as a real
    // code, so both codes are set to -1.
    country->ecc = -1;
    country->piCountry = -1;
    return 0;
}

TAVRIN_API int32_t RdsExGetLanguage(RdsExLanguage *language) {
    if (language == nullptr) return kFailed;
    *language = RdsExLanguage{};
    language->code = -1;
    return 0;
}

TAVRIN_API int32_t RdsExGetCallLetters(char *letters, uint32_t size) {
    if (letters == nullptr || size < RDSEX_CALL_LETTERS_SIZE) return kFailed;
    letters[0] = 0;
    return 0;
}

// Any 16-bit PI is accepted and answered with an empty string; values outside 0..0xFFFF fail even
// though no look-up follows.
TAVRIN_API int32_t RdsExCallLettersForPi(int32_t pi, char *letters, uint32_t size) {
    if (letters == nullptr || size < RDSEX_CALL_LETTERS_SIZE || pi < 0 || pi > 0xFFFF)
        return kFailed;
    letters[0] = 0;
    return 0;
}

TAVRIN_API int32_t RdsExGetProgramTypeName(int32_t pty, int32_t table, int32_t length,
                                           RdsChar *name, uint32_t units) {
    if (name == nullptr || pty < 0 || pty > 31) return kFailed;
    if (table != RDSEX_PTY_TABLE_RDS && table != RDSEX_PTY_TABLE_RBDS) return kFailed;
    // The length is tested first, so the cast only ever sees 8 or 16. The buffer must hold the
    // terminator too: 9 units for a short name, 17 for a long one.
    if ((length != 8 && length != 16) || units < static_cast<uint32_t>(length) + 1) return kFailed;
    writeEmpty(name);
    return 0;
}

TAVRIN_API int32_t RdsExGetProgramServiceName(RdsChar *name, uint32_t units, RdsExTextInfo *info) {
    if (name == nullptr || units < RDSEX_PS_UNITS) return kFailed;
    writeEmpty(name);
    emptyInfo(info);
    return 0;
}

TAVRIN_API int32_t RdsExGetCompleteProgramServiceName(RdsChar *name, uint32_t units,
                                                      RdsExTextInfo *info) {
    // Shares the other getter's checks and empty result, so the two cannot drift apart.
    return RdsExGetProgramServiceName(name, units, info);
}

TAVRIN_API int32_t RdsExGetRadioText(RdsChar *text, uint32_t units, RdsExTextInfo *info) {
    if (text == nullptr || units < RDSEX_TEXT_UNITS) return kFailed;
    writeEmpty(text);
    emptyInfo(info);
    return 0;
}

TAVRIN_API int32_t RdsExGetCompleteRadioText(RdsChar *text, uint32_t units, RdsExTextInfo *info) {
    return RdsExGetRadioText(text, units, info);
}

TAVRIN_API int32_t RdsExGetPtyn(RdsChar *name, uint32_t units, RdsExTextInfo *info) {
    if (name == nullptr || units < RDSEX_PTYN_UNITS) return kFailed;
    writeEmpty(name);
    emptyInfo(info);
    return 0;
}

TAVRIN_API int32_t RdsExGetAlternativeFrequencies(RdsExAfList *list) {
    if (list == nullptr) return kFailed;
    *list = RdsExAfList{};
    return 0;
}

TAVRIN_API int32_t RdsExGetOtherNetworks(RdsExOtherNetwork *networks, uint32_t capacity,
                                         uint32_t *count) {
    // A null array is fine with capacity 0, which lets a caller ask for the count alone.
    if (networks == nullptr && capacity != 0) return kFailed;
    if (count != nullptr) *count = 0;
    return 0;
}

TAVRIN_API int32_t RdsExGetOpenDataApplications(RdsExOdaAnnouncement *applications,
                                                uint32_t capacity, uint32_t *count) {
    if (applications == nullptr && capacity != 0) return kFailed;
    if (count != nullptr) *count = 0;
    return 0;
}

TAVRIN_API int32_t RdsExGetRtPlus(RdsExRtPlus *rtPlus) {
    if (rtPlus == nullptr) return kFailed;
    // Leaves the item count and the announced flag at 0; the three fields set below need -1
    // instead, because 0 is a meaningful value for them.
    std::memset(rtPlus, 0, sizeof *rtPlus);
    rtPlus->groupCode = -1;
    rtPlus->running = -1;
    rtPlus->toggle = -1;
    return 0;
}

// Content type 0 is refused here, while the name look-up below takes 0..63.
TAVRIN_API int32_t RdsExGetRtPlusItem(int32_t contentType, RdsChar *text, uint32_t units) {
    if (text == nullptr || units < RDSEX_TEXT_UNITS || contentType < 1 || contentType > 63)
        return kFailed;
    writeEmpty(text);
    return 0;
}

TAVRIN_API int32_t RdsExGetRtPlusContentTypeName(int32_t type, char *name, uint32_t size) {
    if (name == nullptr || size < RDSEX_RTPLUS_TYPE_NAME_SIZE || type < 0 || type > 63)
        return kFailed;
    name[0] = 0;
    return 0;
}

TAVRIN_API int32_t RdsExGetBlockErrorRate(RdsExBlockErrorRate *rate) {
    if (rate == nullptr) return kFailed;
    *rate = RdsExBlockErrorRate{0, 0};
    return 0;
}

// The last field, the valid flag, is 0. Callers have to test it, since 0 seconds by itself reads
// as 1970-01-01.
TAVRIN_API int32_t RdsExGetClockTime(RdsExClockTime *clock) {
    if (clock == nullptr) return kFailed;
    *clock = RdsExClockTime{0, 0, 0};
    return 0;
}

}  // extern "C"
