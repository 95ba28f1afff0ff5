/* A small vendor stack in plain C99, written from fms_api.h alone: a receiver with two
 * stations that answers every request from inside the entry, on the caller's thread, as the
 * contract allows. It keeps no lock, so the calls selvor makes from inside the callback (a
 * seek carried over into the other band) simply nest. */
#include <fms_api.h>
#include <stddef.h>
#include <string.h>

/* The one handle FM_Create gives out; CHECK_HANDLE refuses other values. */
#define MINIMAL_HANDLE 0x51u
/* Lies below the default search level of 30, so a seek passes empty frequencies by. With a search
   level of 5 or less, a seek would stop at its first step. */
#define NOISE_SIGNAL 5u
#define DEFAULT_SEARCH_LEVEL 30u
#define STEP_KHZ 100u
#define STATUS_POWERED 0x01u
#define STATUS_RDS 0x02u

struct Station {
    uint32_t kHz;
    uint32_t signal;
    uint16_t pi;
};

/* 88300 lies in both bands and 99500 only in band 0, so a seek in band 1 can never reach the
   stronger station. */
static const struct Station kStations[] = {{88300u, 60u, 0xD3A1u}, {99500u, 70u, 0x5A34u}};

struct Band {
    uint32_t low, high;
};
/* Indexed by band, which FM_SetBand keeps at 0 or 1. The two ranges overlap from 87500 to 91000. */
static const struct Band kBands[2] = {{87500u, 108000u}, {76000u, 91000u}};

/* The one session. */
static FmStackCallback callback;
/* powered is set only while created is, and both FM_Destroy and FM_Deinit clear them together with
   rdsOn. */
static int initialised, created, powered, rdsOn;
static uint8_t band;
/* The band, the frequency and the settings below are not reset by FM_Destroy or FM_Deinit, so a
   later session in the same process starts with the values left behind. */
static uint32_t frequency = 87500u, searchLevel = DEFAULT_SEARCH_LEVEL;
static uint32_t muteCode, deemphasis, monoStereo, stereoBlend, audioPath;

static const struct Station *stationAt(uint32_t kHz) {
    size_t i;
    for (i = 0; i < sizeof kStations / sizeof kStations[0]; ++i)
        if (kStations[i].kHz == kHz) return &kStations[i];
    return NULL;
}

static uint32_t signalAt(uint32_t kHz) {
    const struct Station *s = stationAt(kHz);
    return s != NULL ? s->signal : NOISE_SIGNAL;
}

/* Runs the callback before the calling entry returns. Entries must store their new state first,
   because the callback may call back into the stack. The event is a local, so its address is good
   only during the callback. */
static void answer(uint8_t command, uint8_t status, uint32_t value) {
    FmStackCommandStatusEvent e;
    memset(&e, 0, sizeof e);
    e.type = FMS_EVENT_COMMAND_STATUS;
    e.command = command;
    e.status = status;
    e.value = value;
    if (callback != NULL) callback(&e);
}

static void putBlock(uint8_t *at, uint16_t data, uint8_t status) {
    at[FMS_RDS_DATA_HIGH] = (uint8_t)(data >> 8);
    at[FMS_RDS_DATA_LOW] = (uint8_t)(data & 0xFFu);
    at[FMS_RDS_STATUS] = status;
}

/* Two stray bytes, then three 0A groups of the tuned station's PS "MINIMAL " (the second with
 * its block D received in error), in one chunk. */
static void sendRds(void) {
    static const char kPs[] = "MINIMAL ";
    uint8_t chunk[2 + 3 * FMS_RDS_BYTES_PER_GROUP];
    const struct Station *s = stationAt(frequency);
    FmStackRdsEvent e;
    uint8_t *at = chunk + 2;
    unsigned g;
    /* State is read afresh here, so if a callback has just tuned elsewhere or switched the power
       off, the data follows that and not the entry's argument. */
    if (!powered || !rdsOn || s == NULL) return;
    chunk[0] = 0x5Au;
    chunk[1] = 0xA5u;
    for (g = 0; g < 3; ++g, at += FMS_RDS_BYTES_PER_GROUP) {
        /* The first character goes into the high byte: 'M' and 'I' give 0x4D49. */
        const uint16_t d = (uint16_t)((uint8_t)kPs[2 * g] << 8 | (uint8_t)kPs[2 * g + 1]);
        const uint8_t dStatus = g == 1 ? FMS_RDS_BLOCK_D | FMS_RDS_BLOCK_ERROR : FMS_RDS_BLOCK_D;
        putBlock(at, s->pi, FMS_RDS_BLOCK_A);
        /* In block B, group type 0A is all zero bits at the top and the segment address sits in
           the lowest two bits, so g alone is a complete 0A block for segments 0 to 2. */
        putBlock(at + FMS_RDS_BYTES_PER_BLOCK, (uint16_t)g, FMS_RDS_BLOCK_B);
        putBlock(at + 2 * FMS_RDS_BYTES_PER_BLOCK, 0xE0CDu, FMS_RDS_BLOCK_C);
        putBlock(at + 3 * FMS_RDS_BYTES_PER_BLOCK, d, dStatus);
    }
    memset(&e, 0, sizeof e);
    e.type = FMS_EVENT_RDS_DATA;
    e.count = (uint16_t)sizeof chunk;
    e.data = chunk;
    /* No null check is needed: powered implies a created session, and FM_Create refuses a null
       callback. */
    callback(&e);
}

/* Returns from the function that uses it. CHECK_POWERED expands to several statements, so neither
   macro may stand as the body of an unbraced if. */
#define CHECK_HANDLE(h) \
    if (!created || (h) != MINIMAL_HANDLE) return FMS_INVALID_PARAMETER
#define CHECK_POWERED(h) \
    CHECK_HANDLE(h);     \
    if (!powered) return FMS_FAILED_FM_NOT_ON

uint32_t FM_Init(void) {
    initialised = 1;
    return FMS_SUCCESSED;
}

uint32_t FM_Create(uint32_t *createWord, FmStackCallback cb, FmStackHandle *handle) {
    (void)createWord;
    if (!initialised || cb == NULL || handle == NULL) return FMS_INVALID_PARAMETER;
    /* One session at a time; the first keeps its callback and handle when a second is refused. */
    if (created) return FMS_FAILED_ALREADY_PENDING;
    callback = cb;
    created = 1;
    *handle = MINIMAL_HANDLE;
    return FMS_SUCCESSED;
}

uint32_t FM_Destroy(FmStackHandle h) {
    CHECK_HANDLE(h);
    /* initialised stays set, so FM_Create can follow without another FM_Init. */
    created = powered = rdsOn = 0;
    return FMS_SUCCESSED;
}

uint32_t FM_Deinit(void) {
    created = initialised = powered = rdsOn = 0;
    callback = NULL;
    return FMS_SUCCESSED;
}

uint32_t FM_Enable(FmStackHandle h) {
    /* Read before powered is set below, otherwise a first power-on would also be answered as
       already on. */
    const uint8_t status = powered ? FMS_FM_ALREADY_ON : FMS_SUCCESSED;
    CHECK_HANDLE(h);
    powered = 1;
    answer(FMS_CMD_POWER_ON, status, 0);
    return FMS_PENDING;
}

uint32_t FM_Disable(FmStackHandle h) {
    CHECK_HANDLE(h);
    /* RDS goes off with the power and needs a new FM_SetRDS after the next FM_Enable. */
    powered = rdsOn = 0;
    answer(FMS_CMD_POWER_OFF, FMS_SUCCESSED, 0);
    return FMS_PENDING;
}

uint32_t FM_MuteRadio(FmStackHandle h, uint32_t mode) {
    CHECK_POWERED(h);
    if (mode > 2) return FMS_INVALID_PARAMETER;
    muteCode = mode;
    return FMS_SUCCESSED;
}

uint32_t FM_SetBand(FmStackHandle h, uint8_t newBand) {
    CHECK_POWERED(h);
    if (newBand > 1) return FMS_INVALID_PARAMETER;
    band = newBand;
    /* A frequency outside the new band moves to its lower edge without an event: 99500 becomes
       76000 in band 1, while 88300 stays. */
    if (frequency < kBands[band].low || frequency > kBands[band].high) frequency = kBands[band].low;
    return FMS_SUCCESSED;
}

uint32_t FM_Tune(FmStackHandle h, uint32_t kHz) {
    CHECK_POWERED(h);
    if (kHz < kBands[band].low || kHz > kBands[band].high) return FMS_INVALID_PARAMETER;
    frequency = kHz;
    /* The tune is answered before its RDS data, so a client sees the new frequency ahead of that
       station's groups. */
    answer(FMS_CMD_TUNE, FMS_SUCCESSED, kHz);
    sendRds();
    return FMS_PENDING;
}

/* Steps from the tuned frequency to the first one whose signal reaches the search level, or
 * to the band's edge. */
uint32_t FM_Seek(FmStackHandle h, uint32_t stop, uint32_t upward) {
    const struct Band *b = &kBands[band];
    uint32_t f = frequency;
    CHECK_POWERED(h);
    if (stop != 0) return FMS_SUCCESSED; /* no seek runs past its call here */
    for (;;) {
        /* From 80000 upward in band 1 with a search level of 65, the station at 88300 (signal 60)
           is passed by, and at 91000 the next step would leave the band, so the limit is reported. */
        if (upward ? f + STEP_KHZ > b->high : f < b->low + STEP_KHZ) {
            frequency = upward ? b->high : b->low;
            /* The callback may change the band and start another seek inside this call, so nothing
               is written to the shared state afterwards. */
            answer(FMS_CMD_SEEK, FMS_SEEK_REACHED_BAND_LIMIT, frequency);
            return FMS_PENDING;
        }
        /* Steps before testing, so a seek that starts on a station does not find that same station
           again. */
        f = upward ? f + STEP_KHZ : f - STEP_KHZ;
        if (signalAt(f) >= searchLevel) {
            frequency = f;
            answer(FMS_CMD_SEEK, FMS_SEEK_SUCCESSED, f);
            return FMS_PENDING;
        }
    }
}

uint32_t FM_RssiGet(FmStackHandle h) {
    CHECK_POWERED(h);
    /* Off a station the answer is the noise value, 5. */
    answer(FMS_CMD_GET_RSSI, FMS_SUCCESSED, signalAt(frequency));
    return FMS_PENDING;
}

/* A query that completes at once still sends its answer. */
static uint32_t report(FmStackHandle h, uint8_t command, uint32_t value) {
    CHECK_POWERED(h);
    answer(command, FMS_SUCCESSED, value);
    return FMS_SUCCESSED;
}

uint32_t FM_GetDemphMode(FmStackHandle h) {
    /* This query and the four below hand the stored value to report, which checks the handle and
       the power before sending it. */
    return report(h, FMS_CMD_GET_DEEMPHASIS_MODE, deemphasis);
}
uint32_t FM_GetRSSISearchLevel(FmStackHandle h) {
    return report(h, FMS_CMD_GET_RSSI_SEARCH_LEVEL, searchLevel);
}
uint32_t FM_GetMuteMode(FmStackHandle h) {
    return report(h, FMS_CMD_GET_MUTE_MODE, muteCode);
}
uint32_t FM_GetMoSt(FmStackHandle h) {
    return report(h, FMS_CMD_GET_MOST, monoStereo);
}
uint32_t FM_GetMostBlend(FmStackHandle h) {
    return report(h, FMS_CMD_GET_MOST_BLEND, stereoBlend);
}

uint32_t FM_SetDeemphasisMode(FmStackHandle h, uint8_t mode) {
    CHECK_POWERED(h);
    /* Kept as given, with no range check, so that the matching query returns exactly what was set. */
    deemphasis = mode;
    return FMS_SUCCESSED;
}
uint32_t FM_RssiSearchLevel(FmStackHandle h, uint32_t level) {
    CHECK_POWERED(h);
    /* Takes effect at the next step of a seek, which compares against this value directly. */
    searchLevel = level;
    return FMS_SUCCESSED;
}
uint32_t FM_SetMoSt(FmStackHandle h, uint32_t mode) {
    CHECK_POWERED(h);
    monoStereo = mode;
    return FMS_SUCCESSED;
}
uint32_t FM_SetStereoBlend(FmStackHandle h, uint32_t blend) {
    CHECK_POWERED(h);
    stereoBlend = blend;
    return FMS_SUCCESSED;
}
uint32_t FM_SetAF(FmStackHandle h, uint32_t af) {
    CHECK_POWERED(h);
    (void)af;
    return FMS_SUCCESSED;
}

uint32_t FM_SetRDS(FmStackHandle h, uint32_t on) {
    CHECK_POWERED(h);
    rdsOn = on != 0;
    /* Switching on while tuned to a station sends its groups at once, inside this call; after
       switching off, sendRds returns without sending. */
    sendRds();
    return FMS_SUCCESSED;
}

uint32_t FM_SetVolume(FmStackHandle h, int16_t level, uint32_t reserved) {
    CHECK_HANDLE(h);
    (void)level;
    (void)reserved;
    return FMS_SUCCESSED;
}

uint32_t FM_SetAudioPath(FmStackHandle h, uint32_t path) {
    /* Needs a session but no power, so the path can be chosen before FM_Enable. */
    CHECK_HANDLE(h);
    audioPath = path;
    return FMS_SUCCESSED;
}

uint32_t FM_GetCurrentStatus(FmStackHandle h, uint32_t status[3]) {
    CHECK_HANDLE(h);
    status[0] = frequency;
    /* Powered with RDS on gives 0x03. The caller's array must hold three words, and it is left
       untouched when the handle is refused. */
    status[1] = (powered ? STATUS_POWERED : 0u) | (rdsOn ? STATUS_RDS : 0u);
    status[2] = audioPath;
    return FMS_SUCCESSED;
}

/* The entries selvor never calls: present, and they do nothing. */
uint32_t FM_GetBandMode(FmStackHandle h) {
    /* Success here comes without an answer through the callback, unlike the queries built on
       report. */
    CHECK_HANDLE(h);
    return FMS_SUCCESSED;
}
uint32_t FM_GetCurrentFreq(FmStackHandle h) {
    CHECK_HANDLE(h);
    return FMS_SUCCESSED;
}
uint32_t FM_GetVolume(FmStackHandle h) {
    CHECK_HANDLE(h);
    return FMS_SUCCESSED;
}
uint32_t FM_SetRdsRbds(FmStackHandle h, uint32_t mode) {
    CHECK_HANDLE(h);
    (void)mode;
    return FMS_SUCCESSED;
}
uint32_t FM_SetPauseDuration(FmStackHandle h, uint32_t duration) {
    CHECK_HANDLE(h);
    (void)duration;
    return FMS_SUCCESSED;
}
uint32_t FM_SetPauseLevel(FmStackHandle h, uint32_t level) {
    CHECK_HANDLE(h);
    (void)level;
    return FMS_SUCCESSED;
}
uint32_t FM_GetAFFreq(FmStackHandle h) {
    CHECK_HANDLE(h);
    return FMS_SUCCESSED;
}
uint32_t FM_AudioEnable(FmStackHandle h) {
    CHECK_HANDLE(h);
    return FMS_SUCCESSED;
}
