/* Compiled, never run: the public headers must be valid C99. */
#include <fm_platform.h>
#include <fms_api.h>
#include <selvor.h>
#include <tavrin.h>

#include <stddef.h>

/* The handset layout of the records, where pointers are 32 bits wide. */
typedef char groupRecordIs16Bytes[sizeof(RdsGroupRecord) == 16 ? 1 : -1];
typedef char deviceInfoIs56Bytes[sizeof(FmDeviceInfo) == 56 ? 1 : -1];
typedef char errorFlagsAtOffset12[offsetof(RdsGroupRecord, errorFlags) == 12 ? 1 : -1];
typedef char deviceNameAtOffset16[offsetof(FmDeviceInfo, deviceName) == 16 ? 1 : -1];
typedef char notificationGroupsAfterCount[offsetof(FmNotification, groups) >= 12 ? 1 : -1];
#if UINTPTR_MAX == 0xFFFFFFFFu
typedef char notificationIs16Bytes[sizeof(FmNotification) == 16 ? 1 : -1];
typedef char groupsAtOffset12[offsetof(FmNotification, groups) == 12 ? 1 : -1];
#endif
typedef char rdsPointerAtRecordByte8[offsetof(FmStackRdsEvent, data) == 8 ? 1 : -1];
typedef char valueAtRecordByte8[offsetof(FmStackCommandStatusEvent, value) == 8 ? 1 : -1];
typedef char type5FrequencyAtByte12[offsetof(FmStackFrequencyReportEvent, frequency) == 12 ? 1 : -1];

int headersCompileAsC99(void) { return RdsCbFrequencyBase + (int)FM_ERROR_ALREADY_ATTACHED; }
