/* A program that uses the installed libraries as an application would: tavrin opens the FM
 * session on whichever libFMS_API.so the platform finds, the receiver is powered on and
 * tuned with selvor, and the program waits for the station's programme service name.
 * Usage: client [FREQUENCY_KHZ]; prints "PS <name>" and exits 0, or explains and exits 1. */
#include <fm_platform.h>
#include <selvor.h>
#include <stdio.h>
#include <stdlib.h>
#include <tavrin.h>

#define COMBINED_BAND 2u
/* At the real RDS rate a first name is confirmed about 1.2 s after the tune; a station that
 * never names itself fails in bounded time. */
#define PS_TIMEOUT_MS 10000u

static uint32_t wantedKHz;
static void *psArrived;
/* Written on the pump thread before the event is set, read on the main thread after the
 * wait: the event orders the two. */
static RdsChar announcedPs[RDS_PS_UNITS];
static int psCopied; /* the pump thread's alone: the first name is kept */

/* Runs on tavrin's pump thread. The name is copied here, while the getter shows the one being
 * announced: by the time the main thread wakes, the decoder may have moved on. */
static void onRds(int32_t code) {
    if (psCopied || code != RdsCbPsName || (uint32_t)RdsGetFrequency() != wantedKHz) return;
    if (RdsGetPSname(announcedPs) != 0) return;
    psCopied = 1;
    PlatformSetEvent(psArrived);
}

static int fail(const char *what, uint32_t error) {
    fprintf(stderr, "client: %s: %u\n", what, (unsigned)error);
    return 1;
}

int main(int argc, char **argv) {
    char text[RDS_PS_UNITS];
    FmHandle radio;
    uint32_t result;
    int i;

    wantedKHz = argc > 1 ? (uint32_t)strtoul(argv[1], NULL, 10) : 99500u;
    psArrived = PlatformCreateEvent();
    if (psArrived == NULL) return fail("cannot create an event", 0);
    RdsRegisterCallback(&onRds);

    radio = RdsInit();
    if (radio == NULL) return fail("RdsInit failed", PlatformGetLastError());
    result = FMPowerOn(radio, 1, COMBINED_BAND);
    if (result == FM_ERROR_SUCCESS) result = FMSetProp(radio, FM_PROP_FREQUENCY, wantedKHz);
    if (result != FM_ERROR_SUCCESS) {
        RdsExit();
        return fail("cannot power on and tune", result);
    }
    if (PlatformWaitEvent(psArrived, PS_TIMEOUT_MS) != PLATFORM_WAIT_OBJECT_0) {
        RdsExit();
        return fail("no programme service name in time", PS_TIMEOUT_MS);
    }

    for (i = 0; i < RDS_PS_UNITS; ++i) text[i] = announcedPs[i] < 0x80 ? (char)announcedPs[i] : '?';
    printf("PS %s\n", text);

    FMPowerOn(radio, 0, 0);
    if (RdsExit() != 0) return fail("RdsExit failed", 0);
    PlatformCloseEvent(psArrived);
    return 0;
}
