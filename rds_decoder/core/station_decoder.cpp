/*
 * Turns received RDS groups into the current station's values. decode() applies a pending retune,
 * counts the group's errors, parses the blocks once and lets acceptPi() judge whether the group
 * belongs to the station; only then do the handlers for its type pass its fields to the
 * assemblers. RT+ comes last, since it reads radiotext that group2() may just have completed.
 * Changed values gather as bits in dirty_ across groups, while events_ starts empty in each
 * decode(). Leaving a station, by retune or by a different confirmed PI, goes through
 * forgetStation().
 */
#include "station_decoder.hpp"

#include <selvor.h>

#include <algorithm>
#include <iterator>
#include <rds_group_layout.hpp>

#include "reference_tables.hpp"
#include "station_memory.hpp"
#include "utc_clock.hpp"

namespace tavrin {

namespace layout = ::rds::layout;

// One group, parsed once: its blocks, which of them are clean, and the fields of block B
// that every group carries.
struct StationDecoder::Parsed {
    layout::Blocks blocks;
    // Indexed by layout::Block. The entry for B is true in every Parsed, since decode() returns
    // before building one when block B is errored; handlers need to check only A, C and D.
    bool clean[4];
    uint32_t groupCode;
    uint32_t type;
    bool versionA;

    uint32_t get(const layout::Field &f) const { return f.get(blocks); }
    uint16_t block(layout::Block b) const { return blocks[b]; }
    bool cleanBlock(layout::Block b) const { return clean[b]; }
};

namespace {

constexpr int kLastDiSegment = 3;  // segment s carries DI bit d(3 - s)
constexpr uint32_t kEccVariant = 0;
constexpr uint32_t kLanguageVariant = 3;
constexpr uint8_t kLastLanguageCode = 0x7F;

bool clean(uint32_t errorFlags, uint32_t block) {
    return (errorFlags & block) == 0;
}

}  // namespace

void StationDecoder::frequencyChange(uint32_t kHz) {
    af_.setTunedFrequency(kHz);
    otherNetworks_.setTunedFrequency(kHz);
    stationPending_ = true;
}

// Leaves the tuned frequency, stationPending_ and clockBlocks_ as they are, so clockBlocks_ means
// something only alongside kClockAccepted. kNewStation is added to events_: a caller that wants it
// seen must zero events_ before this call, not after.
void StationDecoder::forgetStation() {
    station_ = StationSection{};
    pi_ = {};
    pty_ = {};
    tp_ = {};
    ta_ = {};
    musicSpeech_ = {};
    for (AgreedValue<uint8_t> &d : decoderInfo_) d = {};
    programName_.clear();
    ptyn_.clear();
    radioText_.clear();
    af_.clear();
    errorRate_.clear();
    groups_ = 0;
    clock_ = ClockSection{};
    otherNetworks_.clear();
    openDataApps_.clear();
    rtPlus_.clear();
    // Taken after radioText_.clear(), so that rtPlusGroups() sees no difference in serial and
    // rebuilds no items until the new station completes a text.
    rtPlusTextSerial_ = radioText_.completeSerial();
    dirty_ = kAllSections;
    events_ |= kNewStation;
}

void StationDecoder::reset() {
    af_.setTunedFrequency(0);
    otherNetworks_.setTunedFrequency(0);
    stationPending_ = false;
    forgetStation();
    // Last, because forgetStation() has just raised kNewStation.
    events_ = 0;
}

void StationDecoder::confirmPi(uint16_t pi) {
    const bool hadPi = (station_.known & StationSection::kPi) != 0;
    // The first PI after a clearing is no change of station: what version A groups brought before
    // it was confirmed is kept.
    if (hadPi && station_.pi != pi) {
        // Another programme on the same frequency: nothing of the last one carries over but
        // the reception's error rate, which belongs to the frequency.
        const AgreedValue<uint16_t> agreed = pi_;
        const BlockErrorRate rate = errorRate_;
        forgetStation();
        // forgetStation() emptied pi_, which already held the new PI. Without this, acceptPi()
        // would find no PI known right after confirming one, and the station would have to be
        // confirmed again.
        pi_ = agreed;
        errorRate_ = rate;
    }
    setStation(station_.pi, pi);
    setKnown(StationSection::kPi);
    // A remembered name only fills a gap, never replacing a complete one. It raises kNameConfirmed
    // like a name from the air, but only group0() writes names to the memory.
    if (!programName_.view().hasComplete) {
        if (const auto name = stationMemory().lookup(pi)) {
            uint8_t bytes[ProgramName::kChars];
            std::copy(name->begin(), name->end(), bytes);
            if (programName_.offer(bytes)) {
                dirty_ |= kNames;
                events_ |= kNameConfirmed;
            }
        }
    }
}

// Feeds the group's PI to pi_ and tells whether the rest may be used. With D314 confirmed, a first
// clean block A of 1234 leaves the agreed value alone and the group is dropped; when a second
// agrees, confirmPi() starts the new station and that same group passes as its first. A version B
// group can count towards the agreement and still be refused.
bool StationDecoder::acceptPi(const Parsed &g) {
    const bool aClean = g.cleanBlock(layout::kA);
    const bool cClean = g.cleanBlock(layout::kC);
    const uint16_t a = g.block(layout::kA);
    const uint16_t c = g.block(layout::kC);
    if (g.versionA) {
        if (!aClean) return true;  // nothing contradicts the station
        if (pi_.update(a)) confirmPi(a);
        return !pi_.known() || a == pi_.value();
    }
    // Version B repeats the PI in block C: the check of the whole group.
    if (!cClean) return false;
    if (aClean && a != c) return false;  // the two copies disagree: a corrupted group
    if (pi_.update(c)) confirmPi(c);
    if (pi_.known()) return c == pi_.value();
    return aClean;  // before a PI is confirmed, only a clean block A repeating C vouches
}

void StationDecoder::decode(uint16_t blockA, uint16_t blockB, uint16_t blockC, uint16_t blockD,
                            uint32_t errorFlags) {
    events_ = 0;
    if (stationPending_) {
        stationPending_ = false;
        // Before the error count, which this clears: the group's errors then belong to the new
        // station. It happens even if block B is errored and nothing else is taken from the group.
        forgetStation();
    }
    errorRate_.add(errorFlags);
    dirty_ |= kQuality;
    // Block B holds the group type, the version and the segment addresses, so without it the other
    // blocks cannot be interpreted.
    if (!clean(errorFlags, RDS_BLOCK_B_ERRORED)) return;

    Parsed g{{blockA, blockB, blockC, blockD},
             {clean(errorFlags, RDS_BLOCK_A_ERRORED), true, clean(errorFlags, RDS_BLOCK_C_ERRORED),
              clean(errorFlags, RDS_BLOCK_D_ERRORED)},
             0,
             0,
             true};
    g.groupCode = g.get(layout::kGroupCode);
    g.type = g.get(layout::kGroupType);
    g.versionA = g.get(layout::kVersionB) == 0;

    ++groups_;
    if (!acceptPi(g)) return;
    // One bit per type and version: group 2B has code 2 * 2 + 1 = 5 and sets bit 5. The shift
    // binds tighter than the OR.
    setStation(station_.groupTypesSeen, station_.groupTypesSeen | 1u << g.groupCode);
    const bool ptyChanged = pty_.update(static_cast<uint8_t>(g.get(layout::kPty)));
    const bool tpChanged = tp_.update(static_cast<uint8_t>(g.get(layout::kTp)));
    if (ptyChanged || tpChanged) {
        if (pty_.known()) setStation(station_.pty, pty_.value());
        if (tp_.known()) setStation(station_.tp, tp_.value());
        // One bit vouches for both values, so it waits until both are agreed; a PTY or TP of 0 is
        // a valid value and cannot mean unknown.
        if (pty_.known() && tp_.known()) setKnown(StationSection::kPty);
    }

    switch (g.type) {
        case 0:
            group0(g);
            break;
        case 1:
            if (g.versionA) group1A(g);
            break;
        case 2:
            group2(g);
            break;
        case 3:
            if (g.versionA)
                mark(openDataApps_.decode(blockA, blockB, blockC, blockD, errorFlags), kOpenData);
            break;
        case 4:
            if (g.versionA) group4A(g);
            break;
        case 10:
            if (g.versionA) group10A(g);
            break;
        case 14:
            mark(otherNetworks_.decode(blockA, blockB, blockC, blockD, errorFlags), kOtherNetworks);
            break;
        case 15:
            if (!g.versionA) basicFlags(g);
            break;
        default:
            break;
    }
    // Run for every accepted group, whatever its type, because the station announces which group
    // carries the RT+ tags.
    rtPlusGroups(g);
}

void StationDecoder::basicFlags(const Parsed &g) {
    const bool taChanged = ta_.update(static_cast<uint8_t>(g.get(layout::kTa)));
    const bool msChanged = musicSpeech_.update(static_cast<uint8_t>(g.get(layout::kMusicSpeech)));
    if (taChanged || msChanged) {
        if (ta_.known()) setStation(station_.ta, ta_.value());
        if (musicSpeech_.known()) setStation(station_.musicSpeech, musicSpeech_.value());
        if (ta_.known() && musicSpeech_.known()) setKnown(StationSection::kTa);
    }
    const auto segment = static_cast<int>(g.get(layout::kPsSegment));
    if (!decoderInfo_[segment].update(static_cast<uint8_t>(g.get(layout::kDi)))) return;
    // Rebuilt from all four segments: if only segments 0 and 3 are known to be 1, bits is 8 + 1 =
    // 9. Unknown bits read as 0, and kDi stays unset until all four are known.
    uint8_t bits = 0;
    bool all = true;
    for (int s = 0; s <= kLastDiSegment; ++s) {
        all = all && decoderInfo_[s].known();
        if (decoderInfo_[s].known() && decoderInfo_[s].value() != 0)
            bits = static_cast<uint8_t>(bits | 1u << (kLastDiSegment - s));
    }
    setStation(station_.decoderInfo, bits);
    if (all) setKnown(StationSection::kDi);
}

// Groups 0A and 0B: flags, PS segment; 0A block C carries AF codes.
void StationDecoder::group0(const Parsed &g) {
    // The flags sit in block B, so they count even when block D, with the PS characters, is
    // errored.
    basicFlags(g);
    if (g.cleanBlock(layout::kD)) {
        bool confirmed = false;
        mark(programName_.segment(static_cast<int>(g.get(layout::kPsSegment)),
                                  static_cast<uint8_t>(g.get(layout::kPsFirst)),
                                  static_cast<uint8_t>(g.get(layout::kPsSecond)), &confirmed),
             kNames);
        if (confirmed) {
            events_ |= kNameConfirmed;
            // The memory is keyed by PI, and acceptPi() lets version A groups through before one
            // is agreed.
            if (pi_.known()) {
                StationMemory::Name name{};
                std::copy_n(programName_.view().complete, name.size(), name.begin());
                // If a file is named for the memory and the name differs from the one held, this
                // rewrites the file within the decode() call.
                stationMemory().remember(pi_.value(), name);
            }
        }
    }
    if (g.versionA && g.cleanBlock(layout::kC))
        mark(af_.pair(static_cast<uint8_t>(g.get(layout::kAfFirst)),
                      static_cast<uint8_t>(g.get(layout::kAfSecond))),
             kAf);
}

// Group 1A: ECC (variant 0) and language (variant 3) in block C.
void StationDecoder::group1A(const Parsed &g) {
    if (!g.cleanBlock(layout::kC)) return;
    const uint32_t variant = g.get(layout::kSlcVariant);
    if (variant == kEccVariant) {
        // Taken from a single clean block, without the second agreeing group that PTY or TA needs.
        setStation(station_.ecc, static_cast<uint8_t>(g.get(layout::kSlcEcc)));
        setKnown(StationSection::kEcc);
    } else if (variant == kLanguageVariant) {
        const auto code = static_cast<uint8_t>(g.get(layout::kSlcLanguage));
        if (code > kLastLanguageCode) return;  // no language has such a code
        setStation(station_.language, code);
        setKnown(StationSection::kLanguage);
    }
}

// Groups 2A (64 characters, blocks C and D) and 2B (32 characters, block D).
void StationDecoder::group2(const Parsed &g) {
    const auto abFlag = static_cast<int>(g.get(layout::kTextAb));
    const auto segment = static_cast<int>(g.get(layout::kTextSegment));
    // mark() learns only that the text view changed; comparing the serial before and after tells
    // whether a whole text was completed.
    const uint32_t serial = radioText_.completeSerial();
    // A 2A segment holds four characters, two per block, and is passed on with a flag for each
    // block: segment 5 covers characters 20 to 23. In 2B it covers 10 and 11, all in block D.
    if (g.versionA)
        mark(radioText_.segment2A(abFlag, segment, g.block(layout::kC), g.block(layout::kD),
                                  g.cleanBlock(layout::kC), g.cleanBlock(layout::kD)),
             kRadioText);
    else if (g.cleanBlock(layout::kD))
        mark(radioText_.segment2B(abFlag, segment, g.block(layout::kD)), kRadioText);
    if (radioText_.completeSerial() != serial) events_ |= kTextCompleted;
}

// Group 4A: the clock time; an implausible one leaves the previous value.
void StationDecoder::group4A(const Parsed &g) {
    // The date and time run across blocks B, C and D, so one errored block spoils the whole value.
    if (!g.cleanBlock(layout::kC) || !g.cleanBlock(layout::kD)) return;
    const uint16_t b = g.block(layout::kB), c = g.block(layout::kC), d = g.block(layout::kD);
    const std::optional<UtcClock> clock = utcClock(b, c, d);
    if (!clock) return;
    clock_ = ClockSection{clock->utcSeconds, clock->localOffset, 1};
    clockBlocks_[0] = b;
    clockBlocks_[1] = c;
    clockBlocks_[2] = d;
    dirty_ |= kClock;
    events_ |= kClockAccepted;
}

// Group 10A: PTYN.
void StationDecoder::group10A(const Parsed &g) {
    if (!g.cleanBlock(layout::kC) || !g.cleanBlock(layout::kD)) return;
    mark(ptyn_.segment(static_cast<int>(g.get(layout::kPtynAb)),
                       static_cast<int>(g.get(layout::kPtynSegment)), g.block(layout::kC),
                       g.block(layout::kD)),
         kNames);
}

// RT+ reads the A/B flag of 2A/2B, its announcement in 3A and the group that carries it.
void StationDecoder::rtPlusGroups(const Parsed &g) {
    rds::RtPlus &rtPlus = rtPlus_;
    // The announced code has the same form as g.groupCode: 22 stands for 11A. It is compared only
    // once announced.
    const bool rtPlusGroup =
        g.type == 2 || g.type == 3 || (rtPlus.announced() && g.groupCode == rtPlus.groupCode());
    if (rtPlusGroup) {
        // Readers see the announcement, the two bits and the items, not the tags: a group
        // that only repeats or rotates tags publishes nothing.
        const bool wasAnnounced = rtPlus.announced();
        // Copied before decode(), which updates rtPlus in place, so that old and new can be
        // compared afterwards.
        const uint8_t code = rtPlus.groupCode();
        const bool running = rtPlus.running();
        const uint8_t toggle = rtPlus.toggle();
        const bool hadTags = rtPlus.hasTags();
        uint32_t errorFlags = 0;
        if (!g.cleanBlock(layout::kA)) errorFlags |= RDS_BLOCK_A_ERRORED;
        if (!g.cleanBlock(layout::kC)) errorFlags |= RDS_BLOCK_C_ERRORED;
        if (!g.cleanBlock(layout::kD)) errorFlags |= RDS_BLOCK_D_ERRORED;
        if (rtPlus.decode(g.block(layout::kA), g.block(layout::kB), g.block(layout::kC),
                          g.block(layout::kD), errorFlags)) {
            mark(wasAnnounced != rtPlus.announced() || code != rtPlus.groupCode() ||
                     running != rtPlus.running() || toggle != rtPlus.toggle() ||
                     hadTags != rtPlus.hasTags(),
                 kRtPlus);
            // New tags may pick other parts of the text. If the items change, refreshRtPlus()
            // marks the section itself, even when the comparison above found nothing.
            if (rtPlus.announced()) refreshRtPlus();
        }
    }
    // A newly completed text needs new items though the tags stayed the same. After a refresh just
    // above, the serials match and the work is not repeated.
    if (rtPlus.announced() && radioText_.completeSerial() != rtPlusTextSerial_) refreshRtPlus();
}

void StationDecoder::refreshRtPlus() {
    rtPlusTextSerial_ = radioText_.completeSerial();
    const RadioText::View &text = radioText_.view();
    char16_t units[RadioText::kChars + 1];
    size_t length = 0;
    if (text.hasComplete != 0)
        length = rds::decodeText(text.complete, text.completeLength, units, std::size(units));
    // -1 matches neither value of the A/B flag and stands for no complete text; length is then 0
    // and units is left unfilled.
    const int32_t abFlag = text.hasComplete != 0 ? text.completeAbFlag : -1;
    mark(rtPlus_.refreshItems(units, length, abFlag), kRtPlus);
}

}  // namespace tavrin
