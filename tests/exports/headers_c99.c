/* Compiled, never run: the public headers must be valid C99. */
#include <fm_platform.h>
#include <fms_api.h>
#include <selvor.h>
#include <stddef.h>
#include <tavrin.h>
#include <tavrin_extended.h>

/* The handset layout of the records, where pointers are 32 bits wide. */
typedef char groupRecordIs16Bytes[sizeof(RdsGroupRecord) == 16 ? 1 : -1];
/* Each check is an array type whose size is 1 when the condition holds and -1 when it does not. A
   negative size is a constraint violation, so a changed layout stops the build without C11's
   _Static_assert. */
typedef char deviceInfoIs56Bytes[sizeof(FmDeviceInfo) == 56 ? 1 : -1];
typedef char errorFlagsAtOffset12[offsetof(RdsGroupRecord, errorFlags) == 12 ? 1 : -1];
typedef char deviceNameAtOffset16[offsetof(FmDeviceInfo, deviceName) == 16 ? 1 : -1];
/* The pointer's offset depends on its alignment: 12 where pointers take 4 bytes, 16 where they are
   aligned to 8. Hence only a lower bound here, with the exact values checked in the 32-bit branch. */
typedef char notificationGroupsAfterCount[offsetof(FmNotification, groups) >= 12 ? 1 : -1];
#if UINTPTR_MAX == 0xFFFFFFFFu
typedef char notificationIs16Bytes[sizeof(FmNotification) == 16 ? 1 : -1];
typedef char groupsAtOffset12[offsetof(FmNotification, groups) == 12 ? 1 : -1];
#endif
/* Offset 8 suits both 4-byte and 8-byte pointer alignment, so this check needs no width condition. */
typedef char rdsPointerAtRecordByte8[offsetof(FmStackRdsEvent, data) == 8 ? 1 : -1];
typedef char valueAtRecordByte8[offsetof(FmStackCommandStatusEvent, value) == 8 ? 1 : -1];
typedef char
    type5FrequencyAtByte12[offsetof(FmStackFrequencyReportEvent, frequency) == 12 ? 1 : -1];

/* The full view's records have one layout on 32- and 64-bit builds. */
typedef char afListIs180Bytes[sizeof(RdsExAfList) == 180 ? 1 : -1];
typedef char otherNetworkIs216Bytes[sizeof(RdsExOtherNetwork) == 216 ? 1 : -1];
typedef char rtPlusIs1108Bytes[sizeof(RdsExRtPlus) == 1108 ? 1 : -1];
typedef char clockTimeIs16Bytes[sizeof(RdsExClockTime) == 16 ? 1 : -1];
typedef char countryIs76Bytes[sizeof(RdsExCountry) == 76 ? 1 : -1];

/* Using a constant from each of two headers in one expression makes the compiler resolve both as
   integer constants in C. */
int headersCompileAsC99(void) {
    return RdsCbFrequencyBase + (int)FM_ERROR_ALREADY_ATTACHED;
}

/* The stack's wire values are fixed: stacks built against any copy of fms_api.h agree. */
typedef char rdsBlockLayout
    [FMS_RDS_BYTES_PER_BLOCK == 3 && FMS_RDS_BYTES_PER_GROUP == 12 && FMS_RDS_STATUS == 2 ? 1 : -1];
/* The error bit 0x08 overlaps none of the identifiers: an errored block D reads 0x24 + 0x08 =
   0x2C, and the identifier can still be recovered. */
typedef char rdsStatusBytes[FMS_RDS_BLOCK_A == 0x20 && FMS_RDS_BLOCK_B == 0x21 &&
                                    FMS_RDS_BLOCK_C == 0x22 && FMS_RDS_BLOCK_C_PRIME == 0x23 &&
                                    FMS_RDS_BLOCK_D == 0x24 && FMS_RDS_BLOCK_ERROR == 0x08
                                ? 1
                                : -1];
typedef char stackCommandCodes[FMS_CMD_TUNE == 7 && FMS_CMD_SEEK == 9 && FMS_CMD_GET_MOST == 17 &&
                                       FMS_CMD_HANDLE_HW_MAL == 31 && FMS_CMD_LAST == 32
                                   ? 1
                                   : -1];
typedef char stackEventTypes[FMS_EVENT_COMMAND_STATUS == 1 && FMS_EVENT_FREQUENCY_REPORT == 5 &&
                                     FMS_EVENT_RDS_DATA == 8
                                 ? 1
                                 : -1];
/* Entry indices run from 0 to 32 without a sentinel, which is why the count is 33. */
typedef char stackEntryCount[FMS_ENTRY_COUNT == 33 && FMS_ENTRY_INDEX_FM_GetCurrentStatus == 0 &&
                                     FMS_ENTRY_INDEX_FM_AudioEnable == 32
                                 ? 1
                                 : -1];
