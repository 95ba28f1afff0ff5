/*
 * fms_api.h - the C interface of the vendor FM stack FMS_API, as selvor calls it on Linux.
 *
 * The simulated stack, the test stack and any other stack a user brings implement these
 * entries with these argument orders. Results are status codes (FmStatus): 0 "successed" and
 * 2 "pending" count as accepted; a pending request is completed later by a command-status
 * event through the callback given to FM_Create. The stack must accept calls made from
 * inside its own callback.
 */
#ifndef FMS_API_H
#define FMS_API_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#define FMS_API_EXPORT __declspec(dllexport)
#else
#define FMS_API_EXPORT __attribute__((visibility("default")))
#endif

typedef uint32_t FmStackHandle;                         /* opaque, non-zero once created */
typedef uint32_t (*FmStackCallback)(const void *event); /* an FmStackEvent; returns 0 */

/* Status codes. */
#define FMS_SUCCESSED 0u
#define FMS_FAILED 1u
#define FMS_PENDING 2u
#define FMS_INVALID_PARAMETER 3u
#define FMS_BT_NOT_INITIALIZED 4u
#define FMS_FAILED_FM_NOT_ON 5u
#define FMS_FM_ALREADY_ON 6u
#define FMS_SEEK_REACHED_BAND_LIMIT 7u
#define FMS_SEEK_STOPPED 8u
#define FMS_SEEK_SUCCESSED 9u
#define FMS_STOP_SEEK 10u
#define FMS_PENDING_UPDATE_CMD_PARAMS 11u
#define FMS_FAILED_ALREADY_PENDING 12u

/* Command codes of a command-status event. */
#define FMS_CMD_POWER_ON 0u
#define FMS_CMD_POWER_OFF 1u
#define FMS_CMD_SET_MOST 2u
#define FMS_CMD_SET_BAND 3u
#define FMS_CMD_SET_MUTE 4u
#define FMS_CMD_SET_VOLUME 5u
#define FMS_CMD_SET_RDS 6u
#define FMS_CMD_TUNE 7u
#define FMS_CMD_GET_RSSI 8u
#define FMS_CMD_SEEK 9u
#define FMS_CMD_SET_AF 10u
#define FMS_CMD_SET_STEREO_BLEND 11u
#define FMS_CMD_SET_DEEMPHASIS_MODE 12u
#define FMS_CMD_SET_RSSI_SEARCH_LEVEL 13u
#define FMS_CMD_GET_MOST 17u
#define FMS_CMD_AUDIO_ENABLE 18u
#define FMS_CMD_GET_CURRENT_STATUS 23u
#define FMS_CMD_GET_DEEMPHASIS_MODE 24u
#define FMS_CMD_GET_MUTE_MODE 25u
#define FMS_CMD_GET_BAND_MODE 26u
#define FMS_CMD_GET_VOLUME 27u
#define FMS_CMD_GET_RSSI_SEARCH_LEVEL 28u
#define FMS_CMD_GET_MOST_BLEND 29u
#define FMS_CMD_GET_AF_FREQ 30u

/* Event types. */
#define FMS_EVENT_COMMAND_STATUS 1u
#define FMS_EVENT_FREQUENCY 2u
#define FMS_EVENT_FREQUENCY_REPORT 5u
#define FMS_EVENT_TYPE7 7u
#define FMS_EVENT_RDS_DATA 8u

/* The event records. Byte 0: the type; bytes 1-3 unused; the payload from byte 4, laid out by
 * type. Multi-byte values are little-endian. The pointer of an RDS-data event sits at payload
 * byte 4 (record byte 8, naturally aligned on 64-bit Linux as well). */
#define FMS_EVENT_PAYLOAD_OFFSET 4u

typedef struct FmStackCommandStatusEvent { /* type 1 */
    uint8_t type;
    uint8_t unused[3];
    uint8_t command;
    uint8_t status;
    uint8_t unused2[2];
    uint32_t value;
} FmStackCommandStatusEvent;

typedef struct FmStackFrequencyEvent { /* type 2: frequency at payload bytes 4-7 */
    uint8_t type;
    uint8_t unused[3];
    uint32_t unused2;
    uint32_t frequency;
} FmStackFrequencyEvent;

typedef struct FmStackFrequencyReportEvent { /* type 5: frequency at payload bytes 8-11 */
    uint8_t type;
    uint8_t unused[3];
    uint32_t unused2[2];
    uint32_t frequency;
} FmStackFrequencyReportEvent;

typedef struct FmStackByteEvent { /* type 7: one byte */
    uint8_t type;
    uint8_t unused[3];
    uint8_t value;
    uint8_t unused2[3];
} FmStackByteEvent;

/* Type 8: raw RDS bytes, three per block (data high, data low, status), in chunks that need not
 * be aligned to groups. count is the number of bytes at data, and it must not exceed the buffer
 * that data points at: selvor reads exactly count bytes from it and has no way to check (a
 * larger count makes it read memory that is not the stack's chunk). data may be NULL only when
 * count is 0. The bytes stay owned by the stack and need to stay valid only until the callback
 * returns; selvor copies what it keeps. */
typedef struct FmStackRdsEvent {
    uint8_t type;
    uint8_t unused[3];
    uint16_t count;
    uint8_t unused2[2];
    const uint8_t *data;
} FmStackRdsEvent;

FMS_API_EXPORT uint32_t FM_Init(void);
FMS_API_EXPORT uint32_t FM_Create(uint32_t *createWord, FmStackCallback callback,
                                  FmStackHandle *handle);
FMS_API_EXPORT uint32_t FM_Deinit(void);
FMS_API_EXPORT uint32_t FM_Destroy(FmStackHandle h);
FMS_API_EXPORT uint32_t FM_Enable(FmStackHandle h);
FMS_API_EXPORT uint32_t FM_Disable(FmStackHandle h);
FMS_API_EXPORT uint32_t FM_MuteRadio(FmStackHandle h, uint32_t mode);
FMS_API_EXPORT uint32_t FM_SetBand(FmStackHandle h, uint8_t band);
FMS_API_EXPORT uint32_t FM_GetDemphMode(FmStackHandle h);
FMS_API_EXPORT uint32_t FM_SetDeemphasisMode(FmStackHandle h, uint8_t mode);
FMS_API_EXPORT uint32_t FM_Seek(FmStackHandle h, uint32_t stop, uint32_t upward);
FMS_API_EXPORT uint32_t FM_RssiSearchLevel(FmStackHandle h, uint32_t level);
FMS_API_EXPORT uint32_t FM_GetRSSISearchLevel(FmStackHandle h);
FMS_API_EXPORT uint32_t FM_Tune(FmStackHandle h, uint32_t kHz);
FMS_API_EXPORT uint32_t FM_RssiGet(FmStackHandle h);
FMS_API_EXPORT uint32_t FM_SetVolume(FmStackHandle h, int16_t level, uint32_t reserved);
FMS_API_EXPORT uint32_t FM_GetMuteMode(FmStackHandle h);
FMS_API_EXPORT uint32_t FM_GetMoSt(FmStackHandle h);
FMS_API_EXPORT uint32_t FM_SetMoSt(FmStackHandle h, uint32_t mode);
FMS_API_EXPORT uint32_t FM_SetAudioPath(FmStackHandle h, uint32_t path);
FMS_API_EXPORT uint32_t FM_SetRDS(FmStackHandle h, uint32_t on);
FMS_API_EXPORT uint32_t FM_GetMostBlend(FmStackHandle h);
FMS_API_EXPORT uint32_t FM_SetStereoBlend(FmStackHandle h, uint32_t blend);
FMS_API_EXPORT uint32_t FM_SetAF(FmStackHandle h, uint32_t af);
FMS_API_EXPORT uint32_t FM_GetCurrentStatus(FmStackHandle h, uint32_t status[3]);
/* Present but never called by selvor; their arguments are the stack's. */
FMS_API_EXPORT uint32_t FM_GetBandMode(FmStackHandle h);
FMS_API_EXPORT uint32_t FM_GetCurrentFreq(FmStackHandle h);
FMS_API_EXPORT uint32_t FM_GetVolume(FmStackHandle h);
FMS_API_EXPORT uint32_t FM_SetRdsRbds(FmStackHandle h, uint32_t mode);
FMS_API_EXPORT uint32_t FM_SetPauseDuration(FmStackHandle h, uint32_t duration);
FMS_API_EXPORT uint32_t FM_SetPauseLevel(FmStackHandle h, uint32_t level);
FMS_API_EXPORT uint32_t FM_GetAFFreq(FmStackHandle h);
FMS_API_EXPORT uint32_t FM_AudioEnable(FmStackHandle h);

#ifdef __cplusplus
}
#endif

#endif /* FMS_API_H */
