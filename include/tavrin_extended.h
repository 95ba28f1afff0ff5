/*
 * tavrin_extended.h - the full RDS view of tavrin.
 *
 * tavrin decodes every RDS group once, into one state that both of its views read: the
 * handset view (tavrin.h) in the handset's form, and the full view declared here: text as
 * Unicode through the RDS character table, version B groups (0B, 2B), alternative
 * frequencies, country and language, programme-type names, PTYN, RBDS call letters, other
 * networks (EON), open data applications and RadioText Plus, the block error rate and the
 * clock time as one UTC value. The two views never disagree: the name, the radiotext, the
 * PI and flags and the clock that one shows, the other shows too (the handset's as bytes).
 * The full view has no callback of its own (poll RdsExGetChangeCount, or read it from the
 * handset view's callback, which sees both views at the same state).
 *
 * Confirmed values only: a value is published once real air confirmed it.
 * - PI: two groups agree. A PI confirmed in place of another is a new station: its values
 *   start afresh, as after a retune (the block error rate, which is the frequency's, goes on).
 * - PTY and TP (block B of every group), TA and M/S (0A, 0B, 15B), each DI bit (by its PS
 *   segment): two consecutive groups agree, so a single corrupted group never shows.
 * - PS: by repetition of its segments. A station's first name once every segment arrived,
 *   two of them the same twice and the others once between those repetitions; a later name
 *   once all four arrived the same twice after the station last changed any segment; a frame
 *   of a text that scrolls through the name once the frames before and after it repeat its
 *   characters shifted by the same one to four places. A name remembered for the PI (Station
 *   memory below) is offered until the station confirms one.
 * - PTYN: both segments the same twice (a change of its A/B flag starts a new name).
 * - Radiotext: complete (RdsExGetCompleteRadioText); a text under the same A/B flag as the
 *   last complete one replaces it only once every segment it changes arrived the same twice.
 * - Clock time: plausible (RdsExGetClockTime).
 * - Nothing is taken from a group whose PI is not the station's: a clean block A of another
 *   PI, or a version B group whose block C is not the station's PI (before a PI is
 *   confirmed, block C must repeat a clean block A).
 *
 * Station changes: a frequency change keeps every value of the full view readable until the
 * new station's first group arrives; that group clears them all before it is decoded, so
 * that no value ever mixes two stations.
 *
 * Blocks: only blocks received without error are decoded (RDS_BLOCK_x_ERRORED, selvor.h);
 * a group whose block B is errored changes nothing but the block error rate, and a version B
 * group whose block C is not the station's PI (a corrupted group that passed the receiver's
 * checks) nothing at all but the block error rate.
 *
 * Threads: every export may be called from any thread at any time, also before RdsInit and
 * after RdsExit. The pump thread writes; after each batch of groups it publishes the parts of
 * the state that the batch changed, and before each callback the state that callback is told
 * about. The state comes in sections (station; PS and PTYN; radiotext; alternative
 * frequencies; other networks; open data applications; RadioText Plus; reception quality;
 * clock time); each getter copies one section consistently, as it stood between two batches,
 * without a lock and without blocking (it may retry briefly while the pump publishes that
 * section). Two getters called one after the other may see different groups.
 * The values start empty ("nothing yet", as each getter says), stay readable after RdsExit,
 * and are cleared by a new station's first group after a frequency change.
 *
 * Results: each export returns 0, -1 or a value as its comment says; no export throws or
 * waits (an unexpected failure inside the library gives -1, 0 from RdsExGetChangeCount).
 * Strings are UTF-16 code units (RdsChar, tavrin.h) or, where they are ASCII by nature
 * (country codes, call letters, table names), 8-bit chars; every string is written with its
 * terminator and copied into the caller's memory: tavrin hands out no memory of its own. A
 * buffer is given with its size in units (RdsChar or char) including the terminator.
 *
 * Records are fixed-layout C structs of 32-bit and smaller fields (one 64-bit field, first in
 * its record), the same size and layout on 32- and 64-bit builds; their capacities are the
 * RDSEX_... constants below.
 */
#ifndef TAVRIN_EXTENDED_H
#define TAVRIN_EXTENDED_H

#include <stdint.h>
#include <tavrin.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Sizes, in units (RdsChar or char) including the terminator ---- */
#define RDSEX_PS_UNITS 9               /* programme service name: 8 characters */
#define RDSEX_TEXT_UNITS 65            /* radiotext: 64 characters (32 from 2B groups) */
#define RDSEX_PTYN_UNITS 9             /* programme type name (10A): 8 characters */
#define RDSEX_PTY_NAME_UNITS 17        /* PTY display name: 8 or 16 characters */
#define RDSEX_COUNTRY_CODE_SIZE 3      /* ISO 3166-1 alpha-2 */
#define RDSEX_COUNTRY_NAME_SIZE 64     /* English country name, ASCII */
#define RDSEX_LANGUAGE_NAME_SIZE 32    /* language name, ASCII */
#define RDSEX_CALL_LETTERS_SIZE 5      /* RBDS call letters: 3 or 4 letters */
#define RDSEX_RTPLUS_TYPE_NAME_SIZE 24 /* RT+ content type name, e.g. "ITEM.TITLE" */

/* ---- Capacities of the records ---- */
#define RDSEX_AF_CAPACITY 32         /* entries of the current station's AF list */
#define RDSEX_EON_CAPACITY 16        /* other networks */
#define RDSEX_EON_AF_CAPACITY 25     /* AF entries of one other network */
#define RDSEX_EON_MAPPED_CAPACITY 8  /* mapped pairs in RdsExOtherNetwork (all of them: */
                                     /* RdsExGetMappedFrequencies) */
#define RDSEX_ODA_CAPACITY 16        /* open data application announcements */
#define RDSEX_RTPLUS_ITEM_CAPACITY 8 /* RT+ items (content type + text) */

/* ---- Programme-type name tables (RdsExGetProgramTypeName) ---- */
#define RDSEX_PTY_TABLE_RDS 0  /* the European RDS names */
#define RDSEX_PTY_TABLE_RBDS 1 /* the North-American RBDS names */

/* ---- Radiotext sources (RdsExTextInfo.version) ---- */
#define RDSEX_TEXT_NONE (-1)
#define RDSEX_TEXT_FROM_2A 0 /* 64 positions */
#define RDSEX_TEXT_FROM_2B 1 /* 32 positions */

/* ---- Alternative frequencies ---- */
#define RDSEX_AF_METHOD_NONE 0 /* no list yet */
#define RDSEX_AF_METHOD_A 1
#define RDSEX_AF_METHOD_B 2
/* Entry flags (RdsExAfList.flags[i]): */
#define RDSEX_AF_REGIONAL 0x01u /* method B pair sent higher code first: a regional variant */
                                /* (clear: the same programme, pair sent lower code first) */
#define RDSEX_AF_LF_MF 0x02u    /* an LF/MF frequency (after code 250), 9 kHz raster */

/* ---- Open data applications (RdsExOdaAnnouncement.groupCode) ---- */
#define RDSEX_ODA_NO_GROUP 0     /* the application uses no group of its own (3A only) */
#define RDSEX_ODA_GROUP_FAULT 31 /* 11111: temporary data fault */
#define RDSEX_AID_RTPLUS 0x4BD7u

/* ---- RadioText Plus content types most clients look for ---- */
#define RDSEX_RTPLUS_ITEM_TITLE 1
#define RDSEX_RTPLUS_ITEM_ALBUM 2
#define RDSEX_RTPLUS_ITEM_ARTIST 4

/* The station section: the PI and the group B flags of the current station. */
typedef struct RdsExStation {
    int32_t pi;              /* 0x0000..0xFFFF, confirmed; -1 before */
    int32_t programType;     /* 0..31, confirmed (with tp); -1 before */
    int32_t tp;              /* traffic programme 0/1; -1 unknown */
    int32_t ta;              /* traffic announcement 0/1 (0A/0B/15B), confirmed; -1 unknown */
    int32_t musicSpeech;     /* 1 music, 0 speech (0A/0B/15B), confirmed (with ta); -1 unknown */
    int32_t decoderInfo;     /* DI bits d0..d3 as bit 0..3, once all four are confirmed; -1 */
    uint32_t groups;         /* groups decoded on this station (block B clean) */
    uint32_t groupTypesSeen; /* bit (type * 2 + version) for each group type taken */
} RdsExStation;

/* The state of a radiotext or a name. */
typedef struct RdsExTextInfo {
    int32_t abFlag;   /* the text A/B flag of the text read (0 or 1); -1 when none */
    int32_t version;  /* RDSEX_TEXT_FROM_2A / _2B; RDSEX_TEXT_NONE otherwise and for PS/PTYN */
    int32_t length;   /* units written before the terminator */
    int32_t complete; /* 1 when the text read is a complete one (see each getter) */
} RdsExTextInfo;

/* The alternative frequencies of the current station. */
typedef struct RdsExAfList {
    int32_t method;     /* RDSEX_AF_METHOD_... */
    int32_t count;      /* entries in kHz[] and flags[] */
    int32_t announced;  /* AFs announced: the count code's number (A); the AFs of the set, */
                        /* held and still missing (B); see RdsExGetAlternativeFrequencies */
    int32_t complete;   /* 1 when the list reached its announced number */
    uint32_t tuningKHz; /* method B: the list's tuning frequency; 0 with method A */
    uint32_t kHz[RDSEX_AF_CAPACITY];  /* the frequencies in kHz, in the order received */
    uint8_t flags[RDSEX_AF_CAPACITY]; /* RDSEX_AF_REGIONAL, RDSEX_AF_LF_MF */
} RdsExAfList;

/* The country: ECC from group 1A variant 0 and the country it names with the PI. */
typedef struct RdsExCountry {
    int32_t ecc;                        /* 0x00..0xFF; -1 before the station's first 1A variant 0 */
    int32_t piCountry;                  /* the PI's country nibble 0..15; -1 before the first PI */
    char iso[RDSEX_COUNTRY_CODE_SIZE];  /* e.g. "CZ"; empty while unknown */
    char name[RDSEX_COUNTRY_NAME_SIZE]; /* e.g. "Czechia"; empty while unknown */
    char reserved;
} RdsExCountry;

/* The language of group 1A variant 3. */
typedef struct RdsExLanguage {
    int32_t code;                        /* 0x00..0x7F; -1 before the first (or not one) */
    char name[RDSEX_LANGUAGE_NAME_SIZE]; /* e.g. "Czech"; empty when unassigned or none */
} RdsExLanguage;

/* One mapped frequency of another network (14A variants 5..9). */
typedef struct RdsExMappedFrequency {
    uint32_t tunedKHz; /* a frequency of the tuned network */
    uint32_t otherKHz; /* the other network's frequency to go to from there */
} RdsExMappedFrequency;

/* One other network (EON, 14A/14B), by its PI. */
typedef struct RdsExOtherNetwork {
    int32_t pi;                 /* 0x0000..0xFFFF */
    int32_t programType;        /* 0..31; -1 unknown */
    int32_t tp;                 /* 0/1; -1 unknown */
    int32_t ta;                 /* 0/1; -1 unknown */
    int32_t pin;                /* programme item number as in block D of 1A; -1 none */
    uint32_t psReceived;        /* bit p set when PS position p (0..7) was received */
    RdsChar ps[RDSEX_PS_UNITS]; /* PS as Unicode, as RdsExGetProgramServiceName converts */
                                /* it; positions not received are spaces */
    uint16_t reserved;
    int32_t afCount; /* entries in afKHz */
    uint32_t afKHz[RDSEX_EON_AF_CAPACITY];
    int32_t mappedCount; /* entries in mapped: the first RDSEX_EON_MAPPED_CAPACITY */
    RdsExMappedFrequency mapped[RDSEX_EON_MAPPED_CAPACITY];
} RdsExOtherNetwork;

/* One open data application announced in group 3A. */
typedef struct RdsExOdaAnnouncement {
    uint32_t aid;      /* application identification (block D) */
    int32_t groupCode; /* group type * 2 + version (0 = 0A ... 31 = 15B); RDSEX_ODA_... */
    uint32_t message;  /* the 16 message bits of block C, as last received */
} RdsExOdaAnnouncement;

/* One RadioText Plus item: a content type and its text. */
typedef struct RdsExRtPlusItem {
    int32_t contentType; /* 1..63 (RDSEX_RTPLUS_ITEM_...) */
    RdsChar text[RDSEX_TEXT_UNITS];
    uint16_t reserved;
} RdsExRtPlusItem;

/* RadioText Plus (AID 0x4BD7). */
typedef struct RdsExRtPlus {
    int32_t announced; /* 1 once a 3A group announced RT+ on this station */
    int32_t groupCode; /* the group carrying RT+ (type * 2 + version); -1 unknown */
    int32_t running;   /* item running bit of the last RT+ group; -1 before the first */
    int32_t toggle;    /* item toggle bit of the last RT+ group; -1 before the first */
    int32_t itemCount; /* entries in items */
    RdsExRtPlusItem items[RDSEX_RTPLUS_ITEM_CAPACITY];
} RdsExRtPlus;

/* The clock time of group 4A as one value. */
typedef struct RdsExClockTime {
    int64_t utcSeconds;  /* UTC, seconds since 1970-01-01 00:00 (the clock's minute) */
    int32_t localOffset; /* local time offset in signed half hours (-31..31) */
    int32_t valid;       /* 1 once a plausible clock time arrived on this station */
} RdsExClockTime;

/* The block error rate of the last blocks received. */
typedef struct RdsExBlockErrorRate {
    int32_t erroredBlocks; /* errored blocks among the counted ones */
    int32_t countedBlocks; /* 0..100: the last 100 blocks (25 groups), fewer after a change */
} RdsExBlockErrorRate;

#ifdef __cplusplus
static_assert(sizeof(RdsExStation) == 32, "RdsExStation is 32 bytes");
static_assert(sizeof(RdsExTextInfo) == 16, "RdsExTextInfo is 16 bytes");
static_assert(sizeof(RdsExAfList) == 20 + 4 * RDSEX_AF_CAPACITY + RDSEX_AF_CAPACITY,
              "RdsExAfList is 180 bytes");
static_assert(sizeof(RdsExCountry) == 76, "RdsExCountry is 76 bytes");
static_assert(sizeof(RdsExLanguage) == 36, "RdsExLanguage is 36 bytes");
static_assert(sizeof(RdsExMappedFrequency) == 8, "RdsExMappedFrequency is 8 bytes");
static_assert(sizeof(RdsExOtherNetwork) ==
                  44 + 4 + 4 * RDSEX_EON_AF_CAPACITY + 4 + 8 * RDSEX_EON_MAPPED_CAPACITY,
              "RdsExOtherNetwork is 216 bytes");
static_assert(sizeof(RdsExOdaAnnouncement) == 12, "RdsExOdaAnnouncement is 12 bytes");
static_assert(sizeof(RdsExRtPlusItem) == 136, "RdsExRtPlusItem is 136 bytes");
static_assert(sizeof(RdsExRtPlus) == 20 + 136 * RDSEX_RTPLUS_ITEM_CAPACITY,
              "RdsExRtPlus is 1108 bytes");
static_assert(sizeof(RdsExClockTime) == 16, "RdsExClockTime is 16 bytes");
static_assert(sizeof(RdsExBlockErrorRate) == 8, "RdsExBlockErrorRate is 8 bytes");
#endif

/* ---- Change counter ---- */

/* A number that grows by at least one whenever any section of the full view changes (a
 * polling client redraws when it differs from the last one it saw); 0 before the first
 * change. It wraps around after 2^32 changes. Any thread; never blocks. */
TAVRIN_API uint32_t RdsExGetChangeCount(void);

/* ---- Station section ---- */

/* Copies the current station's PI and flags into station (see RdsExStation: -1 for what has
 * not arrived). The group count comes from the reception quality section, which changes with
 * every group; the rest from the station section. Returns 0, or -1 when station is NULL
 * (nothing written). */
TAVRIN_API int32_t RdsExGetStation(RdsExStation *station);

/* The country of the current station: its ECC (group 1A variant 0) and the country that ECC
 * and the PI's country nibble name (ISO 3166-1 alpha-2 and English name). With no ECC yet
 * the country is unknown (empty): it is never guessed from the PI alone. Reads the station
 * section. Returns 0, or -1 when country is NULL (nothing written). */
TAVRIN_API int32_t RdsExGetCountry(RdsExCountry *country);

/* The language of the current station (group 1A variant 3): code -1 and an empty name
 * before the first; an unassigned code gives its number and an empty name; a code above
 * 0x7F is no language (a corrupted group) and reads as none: -1. Reads the station
 * section. Returns 0, or -1 when language is NULL (nothing written). */
TAVRIN_API int32_t RdsExGetLanguage(RdsExLanguage *language);

/* The RBDS call letters of the current station's PI (North American stations: the K/W
 * ranges, the three-letter table and the AFxx / Axxx forms) into letters, size chars
 * (at least RDSEX_CALL_LETTERS_SIZE). Empty when the PI names no call letters (a network
 * code, a Canadian or Mexican first nibble) or no PI has arrived. The letters follow from the
 * PI alone: the decoder does not know whether a station is RBDS, so a European PI in the
 * ranges gives letters too; a client shows them for North American stations only. Reads the station
 * section. Returns 0, or -1 when letters is NULL or size is too small (nothing written). */
TAVRIN_API int32_t RdsExGetCallLetters(char *letters, uint32_t size);

/* The same rules for any PI (0..0xFFFF) given by the caller; needs no station and no
 * RdsInit. Returns 0, or -1 when letters is NULL, size is too small or pi is outside
 * 0..0xFFFF (nothing written). */
TAVRIN_API int32_t RdsExCallLettersForPi(int32_t pi, char *letters, uint32_t size);

/* The display name of programme type pty (0..31) from table RDSEX_PTY_TABLE_RDS or
 * RDSEX_PTY_TABLE_RBDS, in its 8- or 16-character form (length 8 or 16), into name, units
 * RdsChars (at least length + 1). The decoder does not know which table a station uses: the
 * caller chooses. A code with no name (RBDS 27, 28) gives an empty string. Pure: needs no
 * station and no RdsInit. Returns 0, or -1 when name is NULL, units is too small, pty is
 * outside 0..31, table or length is none of the above (nothing written). */
TAVRIN_API int32_t RdsExGetProgramTypeName(int32_t pty, int32_t table, int32_t length,
                                           RdsChar *name, uint32_t units);

/* ---- Text section (PS, radiotext, PTYN) ---- */

/* Every text of the full view (PS, radiotext, PTYN, the PS of other networks) goes through
 * the RDS character table (EN 50067 Annex E) with its code-table switching pairs; a byte
 * that names no character there (0x00, the unassigned codes) shows as a space. Only a
 * radiotext ends at 0x0D; in a PS or PTYN that byte is a position like the others, shown as
 * a space, and the positions after it are kept. */

/* The programme service name of the current station as far as it is confirmed segment by
 * segment (0A and 0B), through the RDS character table to Unicode: each segment as it last
 * arrived the same twice, those that have not yet as spaces; empty (just the terminator)
 * before the first such segment. info (may be NULL) gets length and complete 1 when all
 * eight positions are shown. Writes into name, units RdsChars (at least RDSEX_PS_UNITS).
 * Returns 0, or -1 when name is NULL or units is too small (nothing written). */
TAVRIN_API int32_t RdsExGetProgramServiceName(RdsChar *name, uint32_t units, RdsExTextInfo *info);

/* The confirmed programme service name (the rule at the top of this header), the one the
 * handset view's RdsGetPSname reads and RdsCbPsName announces; it stays until another is
 * confirmed; empty before the first. info (may be NULL): length, complete 1 when there is
 * one. Sizes and results as RdsExGetProgramServiceName. */
TAVRIN_API int32_t RdsExGetCompleteProgramServiceName(RdsChar *name, uint32_t units,
                                                      RdsExTextInfo *info);

/* The radiotext being received (2A: 64 positions, 2B: 32), as Unicode: from position 0 up to
 * the highest position received since the text started, positions not received as spaces;
 * it ends at the end mark 0x0D. A change of the A/B flag, or of the group version, starts a
 * new text (the old one is dropped). Empty before the first segment. info (may be NULL):
 * abFlag, version, length, complete 1 when every position up to the end is received. Writes
 * into text, units RdsChars (at least RDSEX_TEXT_UNITS). Returns 0, or -1 when text is NULL
 * or units is too small (nothing written). */
TAVRIN_API int32_t RdsExGetRadioText(RdsChar *text, uint32_t units, RdsExTextInfo *info);

/* The last complete radiotext, the one the handset view's RdsGetTxt reads and RdsCbRadioText
 * announces: every position up to the end mark 0x0D received, or all positions (64 from 2A,
 * 32 from 2B) received, or, for a text without end mark that uses fewer segments, the same
 * text received in two cycles in a row (segment 0 to the next segment 0, every segment up to
 * the highest one used); under the same A/B flag as the last complete text, every segment it
 * changes must have arrived the same twice. It stays until the next complete text; empty
 * before the first. info (may be NULL): abFlag and version of that text, length,
 * complete 1 when there is one. Sizes and results as RdsExGetRadioText. */
TAVRIN_API int32_t RdsExGetCompleteRadioText(RdsChar *text, uint32_t units, RdsExTextInfo *info);

/* The confirmed programme type name (group 10A, two segments of four characters, each the
 * same twice) as Unicode. A change of its A/B flag starts a new name, which replaces the old
 * one once confirmed. Empty before the first. info (may be NULL): abFlag, length, complete 1
 * when there is one.
 * Writes into name, units RdsChars (at least RDSEX_PTYN_UNITS). Returns 0, or -1 when name is
 * NULL or units is too small (nothing written). */
TAVRIN_API int32_t RdsExGetPtyn(RdsChar *name, uint32_t units, RdsExTextInfo *info);

/* ---- Alternative frequencies section ---- */

/* The AF list of the current station (group 0A block C; 0B carries none), methods A and B.
 * A list starts at a count code (224 + N) and ends at the next one. Method B is deduced when
 * the pair after the count pair holds the count pair's frequency again (the list's tuning
 * frequency) with another frequency; once a station has sent one, a list that does not show
 * it is a list whose count pair was lost and is ignored. The parity of N says nothing.
 * - Method A: the N frequencies follow (announced N); code 250 makes the next code an LF/MF
 *   frequency (RDSEX_AF_LF_MF), one entry; filler 205 and the codes not assigned add nothing.
 *   A frequency sent twice is held and counted once: a list is complete with N frequencies,
 *   or when it ends with N frequency codes received (a station listing one twice: count
 *   below announced). The list read is the last complete one (complete 1); before the first,
 *   the longest collected so far (complete 0). The same list in another order changes
 *   nothing.
 * - Method B: each pair holds the list's tuning frequency and one AF. Sent lower code first
 *   it is the same programme; higher code first a regional variant (RDSEX_AF_REGIONAL: a
 *   receiver in "regional" mode does not switch to it; a client treats it as the same
 *   programme when the PI's area is I, N or S); an AF that one list gives as the same
 *   programme is the same programme. Only the lists whose tuning frequency is the tuned
 *   frequency (RdsGetFrequency) are read, or, while no frequency notification came, those of
 *   the first tuning frequency received (tuningKHz). Every such list adds to one set, which
 *   only grows for the station: a list split into consecutive lists, and the lists of a
 *   frequency that several transmitters reuse, add up. Stations count N either as the codes
 *   of a list (N = 2 x AFs + 1, the standard) or as its AFs: a list of count N holds
 *   (N - 1) / 2 AFs, or N when more than that arrive, decided when it ends. announced is
 *   the entries held plus those the count codes say are still missing; complete is 1 when
 *   every list of the set is, and then announced equals count. complete 0 with announced
 *   equal to count: a list still being read may hold more.
 * An incomplete list is shown as it stands (complete 0). Entries beyond RDSEX_AF_CAPACITY
 * are dropped. Frequencies in kHz. Returns 0, or -1 when list is NULL (nothing written). */
TAVRIN_API int32_t RdsExGetAlternativeFrequencies(RdsExAfList *list);

/* ---- Other networks section ---- */

/* The other networks (EON, groups 14A and 14B) of the current station, in the order their PI
 * first arrived, up to capacity records into networks; *count (may be NULL) gets the number
 * the decoder holds (0..RDSEX_EON_CAPACITY; networks beyond that are not taken). networks may
 * be NULL when capacity is 0 (to ask for the count). A version B group (14B among them)
 * whose block C is not the station's PI is a corrupted one: nothing is taken from it. Each
 * record's mapped holds the first RDSEX_EON_MAPPED_CAPACITY mapped frequencies (14A variants
 * 5..9), those for the tuned frequency first, each in arrival order; the decoder keeps up to
 * 64 per network (those for the tuned frequency first), all of them read with
 * RdsExGetMappedFrequencies. Returns 0, or -1 when networks is NULL and capacity is not 0
 * (nothing written). */
TAVRIN_API int32_t RdsExGetOtherNetworks(RdsExOtherNetwork *networks, uint32_t capacity,
                                         uint32_t *count);

/* All mapped frequencies (14A variants 5..9) of the other network whose PI is pi, in the
 * order of RdsExGetOtherNetworks (those for the tuned frequency first), up to capacity
 * records into out; *count (may be NULL) gets the number the decoder holds for it (0..64),
 * which may exceed capacity. out may be NULL when capacity is 0 (to ask for the count).
 * Reads the other networks section, so the records agree with one RdsExGetOtherNetworks
 * call made between the same two groups. Any thread. Returns 0, or -1 when out is NULL and
 * capacity is not 0, pi is outside 0..0xFFFF, or no network of that PI is held (nothing
 * written). */
TAVRIN_API int32_t RdsExGetMappedFrequencies(int32_t pi, RdsExMappedFrequency *out,
                                             uint32_t capacity, uint32_t *count);

/* ---- Open data applications section (3A, RadioText Plus) ---- */

/* The open data applications announced in 3A groups on the current station, in order of
 * first arrival, updated in place by later announcements; up to capacity records into
 * applications, *count (may be NULL) the number held (0..RDSEX_ODA_CAPACITY). applications
 * may be NULL when capacity is 0. Returns 0, or -1 when applications is NULL and capacity is
 * not 0 (nothing written). */
TAVRIN_API int32_t RdsExGetOpenDataApplications(RdsExOdaAnnouncement *applications,
                                                uint32_t capacity, uint32_t *count);

/* RadioText Plus of the current station: the announcement, the running and toggle bits and
 * the items of the current programme item (content type and the text its tag points at in
 * the radiotext of the same A/B flag). An item toggle starts a new item and drops the
 * items. Before an announcement: announced 0, groupCode, running, toggle -1, no items.
 * Returns 0, or -1 when rtPlus is NULL (nothing written). */
TAVRIN_API int32_t RdsExGetRtPlus(RdsExRtPlus *rtPlus);

/* The text of the RT+ item of contentType (e.g. RDSEX_RTPLUS_ITEM_TITLE, _ARTIST) into text,
 * units RdsChars (at least RDSEX_TEXT_UNITS); empty when the current item has none. Reads the
 * same section as RdsExGetRtPlus. Returns 0, or -1 when text is NULL, units is too small or
 * contentType is outside 1..63 (nothing written). */
TAVRIN_API int32_t RdsExGetRtPlusItem(int32_t contentType, RdsChar *text, uint32_t units);

/* The name of RT+ content type 0..63 (e.g. "ITEM.TITLE") into name, size chars (at least
 * RDSEX_RTPLUS_TYPE_NAME_SIZE). Pure: needs no station and no RdsInit. Returns 0, or -1 when
 * name is NULL, size is too small or type is outside 0..63 (nothing written). */
TAVRIN_API int32_t RdsExGetRtPlusContentTypeName(int32_t type, char *name, uint32_t size);

/* ---- Reception quality section ---- */

/* The block error rate: how many of the last 100 blocks (25 groups) were flagged errored in
 * the group records, and how many were counted (fewer than 100 after RdsInit and after a
 * station's first group; the count restarts there). Groups that the receiver's synchroniser
 * dropped never reach tavrin and are not counted. Returns 0, or -1 when rate is NULL (nothing
 * written). */
TAVRIN_API int32_t RdsExGetBlockErrorRate(RdsExBlockErrorRate *rate);

/* ---- Clock time section ---- */

/* The last plausible clock time (group 4A, blocks B to D clean) of the current station: UTC
 * as seconds since 1970-01-01 plus the local offset in half hours. A clock group is taken
 * only when its minute is 0..59, its hour 0..23, its offset within +-15.5 h and its date
 * (MJD) between 1900-03-01 and 2100-02-28; an implausible group leaves the previous value.
 * valid 0 (and the rest 0) before the first. Independent of RdsGetDate. Returns 0, or -1 when
 * clock is NULL (nothing written). */
TAVRIN_API int32_t RdsExGetClockTime(RdsExClockTime *clock);

/* ---- Station memory ---- */

/* tavrin remembers the confirmed name of each station by its PI (up to 256 stations, the
 * least recently confirmed forgotten first), as car radios do: after a retune to a PI heard
 * before, the remembered name is offered in both views (and announced with RdsCbPsName) as
 * soon as the PI is confirmed, and replaced when the station confirms another name. The
 * memory lives in the process; with a file it outlives it. */

/* Keeps the memory in the file at path from now on (NULL or "" for the process only): reads
 * the stations it holds that were not heard in this process, and writes the memory back at
 * once and whenever a confirmed name changes it (on the pump thread; the file is replaced
 * whole, never left half written). The path is the client's: tavrin creates no directory.
 * Returns 0, or -1 when the file exists but cannot be read, or cannot be written; the memory
 * works on in the process all the same. Any thread. */
TAVRIN_API int32_t RdsExSetStationMemoryFile(const char *path);

/* Forgets every remembered station (and the file, which is left as it is). Any thread;
 * returns 0. */
TAVRIN_API int32_t RdsExForgetStations(void);

#ifdef __cplusplus
}
#endif

#endif /* TAVRIN_EXTENDED_H */
