/*
 * Takes one group at a time, sorts its fields into sections of working state and publishes the
 * sections marked in dirty_. decode() works in a fixed order: forget the old station if a retune
 * is pending, count errors, check the blocks, store the PI and the common fields, run the handler
 * for the group type, refresh RT+, publish. The handlers set bits of dirty_ and publish() clears
 * them, so each way out of decode() goes through publish(). RT+ comes last because its items build
 * on radiotext that the same group may have completed.
 */
#include "full_decoder.hpp"

#include <selvor.h>

#include <iterator>
#include <type_traits>

#include "bit_field.hpp"
#include "group_fields.hpp"
#include "reference_tables.hpp"
#include "utc_clock.hpp"

namespace tavrin {
namespace {

// Groups 0A, 0B, 15B.
constexpr int32_t kLastDiSegment = 3;  // segment s carries DI bit d(3 - s)
// Group 1A block C.
constexpr unsigned kVariantFirstBit = 12;
constexpr int32_t kEccVariant = 0;
constexpr int32_t kLanguageVariant = 3;

// Tests one block's flag; the other blocks' flags have no influence.
bool clean(uint32_t errorFlags, uint32_t block) {
    return (errorFlags & block) == 0;
}

}  // namespace

// Nothing to destroy at exit: a pump still running then, or a late getter, finds it intact.
static_assert(std::is_trivially_destructible_v<FullDecoder>);

// Constructed on the first call; the language makes that initialisation happen once even if
// several threads arrive together.
FullDecoder &fullDecoder() {
    static FullDecoder decoder;
    return decoder;
}

// Publishes nothing itself: stationPending_ makes the next decode() do the clearing.
void FullDecoder::frequencyChange(uint32_t kHz) {
    af_.setTunedFrequency(kHz);
    otherNetworks_.setTunedFrequency(kHz);
    stationPending_ = true;
}

// Marks every section, so that readers also see those emptied here that the new station may never
// fill. The serial is read after radioText_.clear(), so that the clearing itself is not taken for
// a newly completed text.
void FullDecoder::forgetStation() {
    station_ = StationSection{};
    programName_.clear();
    ptyn_.clear();
    radioText_.clear();
    af_.clear();
    quality_ = Quality{};
    clock_ = ClockSection{};
    otherNetworks_.clear();
    openDataApps_.clear();
    rtPlus_.clear();
    rtPlusTextSerial_ = radioText_.completeSerial();
    dirty_ = kAll;
}

// The pending flag is dropped as well, or the next group would clear everything a second time.
void FullDecoder::reset() {
    af_.setTunedFrequency(0);
    otherNetworks_.setTunedFrequency(0);
    stationPending_ = false;
    forgetStation();
    publish();
}

// Names and quality are each put together from two sources, so a change in either republishes
// both. changed() follows the sections, once per call, and is skipped when nothing was marked.
void FullDecoder::publish() {
    if (dirty_ & kStation) view_.station.publish(station_);
    if (dirty_ & kNames) view_.names.publish(NamesSection{programName_.view(), ptyn_.view()});
    if (dirty_ & kRadioText) view_.radioText.publish(radioText_.view());
    if (dirty_ & kAf) view_.alternativeFrequencies.publish(af_.view());
    if (dirty_ & kQuality)
        view_.quality.publish(QualitySection{quality_.groups, quality_.rate.view()});
    if (dirty_ & kClock) view_.clock.publish(clock_);
    if (dirty_ & kOtherNetworks) view_.otherNetworks.publish(otherNetworks_);
    if (dirty_ & kOpenData) view_.openDataApps.publish(openDataApps_);
    if (dirty_ & kRtPlus) view_.rtPlus.publish(rtPlus_);
    if (dirty_ != 0) view_.changed();
    dirty_ = 0;
}

void FullDecoder::decode(uint16_t blockA, uint16_t blockB, uint16_t blockC, uint16_t blockD,
                         uint32_t errorFlags) {
    // Has to come before the error count: this group is already the new station's first.
    if (stationPending_) {
        stationPending_ = false;
        forgetStation();
    }
    // Counted before the checks below, so groups that are then given up still weigh in the error
    // rate, and quality is published after every group.
    quality_.rate.add(errorFlags);
    dirty_ |= kQuality;

    const bool aClean = clean(errorFlags, RDS_BLOCK_A_ERRORED);
    const bool bClean = clean(errorFlags, RDS_BLOCK_B_ERRORED);
    const bool cClean = clean(errorFlags, RDS_BLOCK_C_ERRORED);
    const bool dClean = clean(errorFlags, RDS_BLOCK_D_ERRORED);
    // Block B names the group type; without it the other blocks cannot be interpreted.
    if (!bClean) {
        publish();
        return;
    }
    // Example: block B 0xE000 gives code 28, so type 14 and, with the low bit 0, version A.
    const int32_t groupCode = bitField(blockB, kGroupCodeFirstBit, kGroupCodeBits);
    const int32_t type = groupCode >> 1;
    const bool versionA = (groupCode & 1) == 0;
    // A version B group whose block C is not the PI is a corrupted one: nothing is taken.
    const bool piKnown = aClean || (station_.known & StationSection::kPi) != 0;
    // Block C is compared with this group's block A, or with the stored PI if A is lost. With
    // neither there is nothing to compare, and C is accepted as the PI below.
    if (!versionA && cClean && piKnown && blockC != (aClean ? blockA : station_.pi)) {
        publish();
        return;
    }

    // The PI from block A; version B groups repeat it in block C, taken when block A is lost.
    const bool piInC = !versionA && cClean;
    if (aClean || piInC) {
        setStation(station_.pi, aClean ? blockA : blockC);
        setStation(station_.known, static_cast<uint16_t>(station_.known | StationSection::kPi));
    }
    ++quality_.groups;
    // One bit per group code, 0 to 31, which just fills 32 bits: 2A is code 4 and sets bit 4. The
    // shift binds tighter than the OR.
    setStation(station_.groupTypesSeen, station_.groupTypesSeen | 1u << groupCode);
    setStation(station_.pty, static_cast<uint8_t>(bitField(blockB, kPtyFirstBit, kPtyBits)));
    setStation(station_.tp, static_cast<uint8_t>(bitAt(blockB, kTpBit)));
    setStation(station_.known, static_cast<uint16_t>(station_.known | StationSection::kPty));

    switch (type) {
        case 0:
            group0(blockB, blockC, blockD, versionA, cClean, dClean);
            break;
        case 1:
            if (versionA && cClean) group1A(blockC);
            break;
        case 2:
            group2(blockB, blockC, blockD, versionA, cClean, dClean);
            break;
        case 4:
            // The time is spread over blocks B, C and D, so one lost block rules out the whole
            // group.
            if (versionA && cClean && dClean) group4A(blockB, blockC, blockD);
            break;
        case 10:
            if (versionA) group10A(blockB, blockC, blockD, cClean, dClean);
            break;
        case 3:
            if (versionA)
                mark(openDataApps_.decode(blockA, blockB, blockC, blockD, errorFlags), kOpenData);
            break;
        case 14:
            // Both versions go in with the raw flags; OtherNetworks does its own block checks.
            mark(otherNetworks_.decode(blockA, blockB, blockC, blockD, errorFlags), kOtherNetworks);
            break;
        case 15:
            if (!versionA) basicFlags(blockB);
            break;
        default:
            break;
    }
    // RT+ reads the A/B flag of 2A/2B, its announcement in 3A and the group 3A names.
    rds::RtPlus &rtPlus = rtPlus_;
    // Beyond types 2 and 3, the group carrying the tags is known only from an earlier
    // announcement; until then such groups are passed over.
    const bool rtPlusGroup =
        type == 2 || type == 3 || (rtPlus.announced() && groupCode == rtPlus.groupCode());
    if (rtPlusGroup) {
        // Readers see the announcement, the two bits and the items, not the tags: a group
        // that only repeats or rotates tags publishes nothing.
        const bool wasAnnounced = rtPlus.announced();
        // These copies must be taken before rtPlus.decode() changes the state they are compared
        // with.
        const uint8_t code = rtPlus.groupCode();
        const bool running = rtPlus.running();
        const uint8_t toggle = rtPlus.toggle();
        const bool hadTags = rtPlus.hasTags();
        if (rtPlus.decode(blockA, blockB, blockC, blockD, errorFlags)) {
            mark(wasAnnounced != rtPlus.announced() || code != rtPlus.groupCode() ||
                     running != rtPlus.running() || toggle != rtPlus.toggle() ||
                     hadTags != rtPlus.hasTags(),
                 kRtPlus);
            // New tags can select other items from the same text, so the items are rebuilt even if
            // nothing was marked above; refreshRtPlus() marks the section if they differ.
            if (rtPlus.announced()) refreshRtPlus();
        }
    }
    // Catches a text completed by group2() above. After a refresh in the block before, the serials
    // already agree and the work is not repeated.
    if (rtPlus.announced() && radioText_.completeSerial() != rtPlusTextSerial_) refreshRtPlus();
    publish();
}

// Each group brings one DI bit, chosen by the segment: segment 1 gives 1 << (3 - 1) = 4, which is
// d2. The other three bits keep their values, so a full set takes all four segments.
void FullDecoder::basicFlags(uint16_t blockB) {
    setStation(station_.ta, static_cast<uint8_t>(bitAt(blockB, kTaBit)));
    setStation(station_.musicSpeech, static_cast<uint8_t>(bitAt(blockB, kMusicSpeechBit)));
    const int32_t segment = bitField(blockB, 0, 2);
    const auto bit = static_cast<uint8_t>(1u << (kLastDiSegment - segment));
    setStation(station_.decoderInfo,
               static_cast<uint8_t>(bitAt(blockB, kDiBit) != 0 ? station_.decoderInfo | bit
                                                               : station_.decoderInfo & ~bit));
    setStation(station_.known,
               static_cast<uint16_t>(station_.known | StationSection::kTa | StationSection::kDi));
}

// Groups 0A and 0B: flags, PS segment; 0A block C carries AF codes.
void FullDecoder::group0(uint16_t blockB, uint16_t blockC, uint16_t blockD, bool versionA,
                         bool cClean, bool dClean) {
    basicFlags(blockB);
    // The two address bits that picked the DI bit also pick the pair of name characters.
    if (dClean)
        mark(programName_.segment(bitField(blockB, 0, 2), static_cast<uint8_t>(highByte(blockD)),
                                  static_cast<uint8_t>(lowByte(blockD))),
             kNames);
    // In 0B block C repeats the PI, so it must not be read as AF codes.
    if (versionA && cClean)
        mark(
            af_.pair(static_cast<uint8_t>(highByte(blockC)), static_cast<uint8_t>(lowByte(blockC))),
            kAf);
}

// Group 1A: ECC (variant 0) and language (variant 3) in block C.
void FullDecoder::group1A(uint16_t blockC) {
    // Three bits from bit 12, with bit 15 left out: block C 0x3008 gives variant 3 and value 8.
    // Other variants change nothing.
    const int32_t variant = bitField(blockC, kVariantFirstBit, 3);
    const auto value = static_cast<uint8_t>(bitField(blockC, 0, 8));
    if (variant == kEccVariant) {
        setStation(station_.ecc, value);
        setStation(station_.known, static_cast<uint16_t>(station_.known | StationSection::kEcc));
    } else if (variant == kLanguageVariant) {
        setStation(station_.language, value);
        setStation(station_.known,
                   static_cast<uint16_t>(station_.known | StationSection::kLanguage));
    }
}

// Groups 2A (64 characters, blocks C and D) and 2B (32 characters, block D).
void FullDecoder::group2(uint16_t blockB, uint16_t blockC, uint16_t blockD, bool versionA,
                         bool cClean, bool dClean) {
    const int32_t abFlag = bitAt(blockB, kTextAbBit);
    const int32_t segment = bitField(blockB, 0, 4);
    // 2A hands on both flags because its text lies in two blocks; 2B has text in block D alone.
    if (versionA)
        mark(radioText_.segment2A(abFlag, segment, blockC, blockD, cClean, dClean), kRadioText);
    else if (dClean)
        mark(radioText_.segment2B(abFlag, segment, blockD), kRadioText);
}

// Group 4A: the clock time; an implausible one leaves the previous value.
void FullDecoder::group4A(uint16_t blockB, uint16_t blockC, uint16_t blockD) {
    const std::optional<UtcClock> clock = utcClock(blockB, blockC, blockD);
    if (!clock) return;
    // Marked without a comparison, so each plausible time is published, even one equal to the
    // last.
    clock_ = ClockSection{clock->utcSeconds, clock->localOffset, 1};
    dirty_ |= kClock;
}

// Without a complete text the items are refreshed against length 0 and flag -1, and units stays
// unfilled. The serial is noted in either case, so decode() does not come back for the same text.
void FullDecoder::refreshRtPlus() {
    rtPlusTextSerial_ = radioText_.completeSerial();
    const RadioText::View &text = radioText_.view();
    char16_t units[RadioText::kChars + 1];
    size_t length = 0;
    if (text.hasComplete != 0)
        length = rds::decodeText(text.complete, text.completeLength, units, std::size(units));
    const int32_t abFlag = text.hasComplete != 0 ? text.completeAbFlag : -1;
    mark(rtPlus_.refreshItems(units, length, abFlag), kRtPlus);
}

// Group 10A: PTYN.
void FullDecoder::group10A(uint16_t blockB, uint16_t blockC, uint16_t blockD, bool cClean,
                           bool dClean) {
    // Block B bit 0 is the segment number, so the name arrives in two halves.
    mark(ptyn_.segment(bitAt(blockB, kTextAbBit), bitAt(blockB, 0), blockC, blockD, cClean, dClean),
         kNames);
}

}  // namespace tavrin
