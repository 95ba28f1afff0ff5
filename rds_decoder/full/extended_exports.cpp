// The read-out exports of the full view. Each getter copies one published section and does
// the rest (character conversion, table look-ups) on the caller's thread, so that the pump
// publishes raw bytes and codes only.
#include <tavrin_extended.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <export_guard.hpp>
#include <string_view>

#include "full_view.hpp"
#include "reference_tables.hpp"
#include "station_memory.hpp"

namespace {

constexpr int32_t kFailed = -1;
constexpr uint8_t kSpace = 0x20;
// Exclusive bound: content types run from 0 to 63.
constexpr int32_t kRtPlusTypes = 64;
constexpr uint8_t kLastLanguage = 0x7F;

const tavrin::FullView &view() {
    return tavrin::fullView();
}

// How a text ends: a radiotext at its end mark 0x0D; a name (PS, PTYN) has no end mark, and
// a 0x0D in it is a position like the others.
enum class TextKind : uint8_t { Name, RadioText };

// Converts `count` raw positions (those without their `received` bit as spaces) through the
// RDS character table into out, terminated; returns the units written before the terminator.
// A byte with no character (0x00, the unassigned codes) shows as a space, as it does on a
// receiver's display: the table's replacement character is for the table's own checks.
int32_t convert(const uint8_t *bytes, uint64_t received, int count, RdsChar *out, uint32_t units,
                TextKind kind = TextKind::Name) {
    // Sized for the longest text, so count must not exceed RadioText::kChars. Positions also index
    // bits of a 64-bit mask, with bit p standing for position p.
    uint8_t raw[tavrin::RadioText::kChars];
    for (int p = 0; p < count; ++p) {
        raw[p] = (received & (uint64_t{1} << p)) != 0 ? bytes[p] : kSpace;
        // Done before decoding, so that a 0x0D in a name keeps its place as a space and the
        // characters after it stay in their columns. In a radiotext the byte goes through
        // unchanged.
        if (kind == TextKind::Name && raw[p] == tavrin::RadioText::kEndMark) raw[p] = kSpace;
    }
    const size_t written = tavrin::rds::decodeText(raw, static_cast<size_t>(count), out, units);
    for (size_t i = 0; i < written; ++i)
        if (out[i] == tavrin::rds::kNoCharacter) out[i] = kSpace;
    return static_cast<int32_t>(written);
}

// Every text getter ends here, or returns early through here, and info may be null because the
// caller may want the text only. An abFlag of -1 means there is no flag to report.
void setInfo(RdsExTextInfo *info, int32_t abFlag, int32_t version, int32_t length,
             int32_t complete) {
    if (info == nullptr) return;
    *info = RdsExTextInfo{abFlag, version, length, complete};
}

// Writes an ASCII view with its terminator; false when it does not fit.
void copyAscii(std::string_view text, char *out, uint32_t size) {
    // Keeps one place for the terminator, so size must be at least 1: with 0, size - 1 would wrap.
    // Text that is too long is cut, not refused: "Wales" with size 4 is stored as "Wal".
    const size_t n = text.size() < size ? text.size() : size - 1;
    // An empty view may carry no storage at all, and memcpy wants a real source even for 0.
    if (n != 0) std::memcpy(out, text.data(), n);
    out[n] = 0;
}

// Positions of a text that are part of it: up to the first received end mark, else all.
int textEnd(const tavrin::RadioText::View &t, int positions) {
    // A 0x0D in a position that was not received is ignored, as that byte is not part of the text
    // yet. The mark itself is left out: a mark at position 12 gives 12, which covers positions 0
    // to 11.
    for (int p = 0; p < positions; ++p)
        if ((t.received & (uint64_t{1} << p)) != 0 && t.bytes[p] == tavrin::RadioText::kEndMark)
            return p;
    return positions;
}

// The mapped frequencies of n, those for the tuned frequency first (the store keeps them in
// front already; the tuned frequency may have been unknown then), up to capacity into out;
// returns the number written.
size_t mappedInOrder(const tavrin::rds::OtherNetwork &n, uint32_t tunedKHz,
                     RdsExMappedFrequency *out, size_t capacity) {
    size_t written = 0;
    // Pass 0 takes the entries for the tuned frequency and pass 1 the rest, each in stored order.
    // Tuned to 101500, entries for 98100, 101500 and 98100 come out as second, first, third. An
    // unknown tuned frequency (0) matches nothing, so pass 1 then writes them all in stored order.
    for (int pass = 0; pass < 2; ++pass) {
        // Because the tuned entries are written first, a small capacity drops the others before
        // them.
        for (size_t m = 0; m < n.mappedCount && written < capacity; ++m) {
            const bool forTuned = tunedKHz != 0 && n.mapped[m].tunedKHz == tunedKHz;
            if (forTuned != (pass == 0)) continue;
            out[written++] = RdsExMappedFrequency{n.mapped[m].tunedKHz, n.mapped[m].otherKHz};
        }
    }
    return written;
}

// A small field whose negative values all mean "unknown".
int32_t orUnknown(int8_t value) {
    return value < 0 ? -1 : static_cast<uint8_t>(value);
}

}  // namespace

extern "C" {

// The acquire load pairs with the release store in FullView::changed: a caller that sees a new
// count and then calls a getter reads sections at least as new as that count. The counter wraps,
// so compare for inequality, not for greater.
TAVRIN_API uint32_t RdsExGetChangeCount(void) {
    return fmexport::guarded(
        0u, [&]() -> uint32_t { return view().changes.load(std::memory_order_acquire); });
}

TAVRIN_API int32_t RdsExGetStation(RdsExStation *station) {
    return fmexport::guarded(kFailed, [&]() -> int32_t {
        if (station == nullptr) return kFailed;
        // Station and quality are separate sections, each consistent in itself. A publication
        // between the two reads can make the group count newer than the station values.
        const tavrin::StationSection s = view().station.read();
        const uint32_t groups = view().quality.read().groups;
        using K = tavrin::StationSection;
        // Before the first publication the section is all zero, so no bit is set and all six
        // values come out as -1. One bit can vouch for two values: kPty for the programme type and
        // TP, kTa for TA and music/speech.
        const auto known = [&](uint16_t bit, int32_t value) {
            return (s.known & bit) != 0 ? value : -1;
        };
        *station = RdsExStation{known(K::kPi, s.pi),
                                known(K::kPty, s.pty),
                                known(K::kPty, s.tp),
                                known(K::kTa, s.ta),
                                known(K::kTa, s.musicSpeech),
                                known(K::kDi, s.decoderInfo),
                                groups,
                                s.groupTypesSeen};
        return 0;
    });
}

TAVRIN_API int32_t RdsExGetCountry(RdsExCountry *country) {
    return fmexport::guarded(kFailed, [&]() -> int32_t {
        if (country == nullptr) return kFailed;
        const tavrin::StationSection s = view().station.read();
        // Built locally and assigned at the end, so the caller's struct is replaced in one go.
        // Value-initialised, so iso and name stay empty strings when the look-up is skipped.
        RdsExCountry c{};
        c.ecc = (s.known & tavrin::StationSection::kEcc) != 0 ? s.ecc : -1;
        // The country is the top nibble of the PI: 0xC201 gives 12.
        c.piCountry = (s.known & tavrin::StationSection::kPi) != 0 ? s.pi >> 12 : -1;
        // Neither code names a country alone: the extended country code is shared by several, and
        // the PI nibble picks one of them.
        if (c.ecc >= 0 && c.piCountry >= 0) {
            const auto nibble = static_cast<uint8_t>(c.piCountry);
            copyAscii(tavrin::rds::countryCode(s.ecc, nibble), c.iso, sizeof c.iso);
            copyAscii(tavrin::rds::countryName(s.ecc, nibble), c.name, sizeof c.name);
        }
        *country = c;
        return 0;
    });
}

TAVRIN_API int32_t RdsExGetLanguage(RdsExLanguage *language) {
    return fmexport::guarded(kFailed, [&]() -> int32_t {
        if (language == nullptr) return kFailed;
        const tavrin::StationSection s = view().station.read();
        RdsExLanguage l{};
        // Set to -1 because 0 is within the accepted range of codes; a code is stored only once it
        // is known and at most 0x7F.
        l.code = -1;
        // Codes above 0x7F name no language (a corrupted group): as if none had come.
        if ((s.known & tavrin::StationSection::kLanguage) != 0 && s.language <= kLastLanguage) {
            l.code = s.language;
            copyAscii(tavrin::rds::languageName(s.language), l.name, sizeof l.name);
        }
        *language = l;
        return 0;
    });
}

TAVRIN_API int32_t RdsExCallLettersForPi(int32_t pi, char *letters, uint32_t size) {
    return fmexport::guarded(kFailed, [&]() -> int32_t {
        if (letters == nullptr || size < RDSEX_CALL_LETTERS_SIZE || pi < 0 || pi > 0xFFFF)
            return kFailed;
        // Four letters and a terminator. The storage outlives the copy made from it, which matters
        // if the returned text points into it.
        char storage[5] = {};
        copyAscii(tavrin::rds::rbdsCallLetters(static_cast<uint16_t>(pi), storage), letters, size);
        return 0;
    });
}

TAVRIN_API int32_t RdsExGetCallLetters(char *letters, uint32_t size) {
    return fmexport::guarded(kFailed, [&]() -> int32_t {
        if (letters == nullptr || size < RDSEX_CALL_LETTERS_SIZE) return kFailed;
        const tavrin::StationSection s = view().station.read();
        // An unknown PI is not an error: the caller gets an empty string and success.
        if ((s.known & tavrin::StationSection::kPi) == 0) {
            letters[0] = 0;
            return 0;
        }
        // The PI is 16 bits wide and the buffer was checked above, so the range and size tests in
        // the called export pass again.
        return RdsExCallLettersForPi(s.pi, letters, size);
    });
}

TAVRIN_API int32_t RdsExGetProgramTypeName(int32_t pty, int32_t table, int32_t length,
                                           RdsChar *name, uint32_t units) {
    return fmexport::guarded(kFailed, [&]() -> int32_t {
        if (name == nullptr || pty < 0 || pty > 31) return kFailed;
        if (table != RDSEX_PTY_TABLE_RDS && table != RDSEX_PTY_TABLE_RBDS) return kFailed;
        // Length is known to be 8 or 16 before the cast, and the extra unit is for the terminator.
        if ((length != 8 && length != 16) || units < static_cast<uint32_t>(length) + 1)
            return kFailed;
        const std::string_view text = tavrin::rds::programTypeName(
            pty,
            table == RDSEX_PTY_TABLE_RDS ? tavrin::rds::PtyNameTable::Rds
                                         : tavrin::rds::PtyNameTable::Rbds,
            length == 16);
        size_t n = 0;
        // Stops at the requested length, so the terminator lands at index 8 or 16 at the latest,
        // inside the checked buffer. Going through unsigned char keeps a byte above 0x7F from
        // being sign-extended into a wrong unit.
        for (; n < text.size() && n < static_cast<size_t>(length); ++n)
            name[n] = static_cast<RdsChar>(static_cast<unsigned char>(text[n]));
        name[n] = 0;
        return 0;
    });
}

TAVRIN_API int32_t RdsExGetProgramServiceName(RdsChar *name, uint32_t units, RdsExTextInfo *info) {
    return fmexport::guarded(kFailed, [&]() -> int32_t {
        if (name == nullptr || units < RDSEX_PS_UNITS) return kFailed;
        const tavrin::ProgramName::View ps = view().names.read().ps;
        // With nothing received the name is empty rather than eight spaces. After that the full
        // width is written and gaps show as spaces: received 0x0F gives four characters, four
        // spaces and a length of 8.
        const int32_t length = ps.received == 0 ? convert(ps.bytes, 0, 0, name, units)
                                                : convert(ps.bytes, ps.received,
                                                          tavrin::ProgramName::kChars, name, units);
        // Complete means all eight position bits are set. A programme service name has neither A/B
        // flag nor version, hence the fixed -1 and RDSEX_TEXT_NONE.
        setInfo(info, -1, RDSEX_TEXT_NONE, length, ps.received == 0xFF ? 1 : 0);
        return 0;
    });
}

TAVRIN_API int32_t RdsExGetCompleteProgramServiceName(RdsChar *name, uint32_t units,
                                                      RdsExTextInfo *info) {
    return fmexport::guarded(kFailed, [&]() -> int32_t {
        if (name == nullptr || units < RDSEX_PS_UNITS) return kFailed;
        const tavrin::ProgramName::View ps = view().names.read().ps;
        const int count = ps.hasComplete != 0 ? tavrin::ProgramName::kChars : 0;
        // The complete copy has no gaps, so every position counts as received. A count of 0 writes
        // the terminator alone.
        const int32_t length = convert(ps.complete, ~uint64_t{0}, count, name, units);
        setInfo(info, -1, RDSEX_TEXT_NONE, length, ps.hasComplete);
        return 0;
    });
}

TAVRIN_API int32_t RdsExGetRadioText(RdsChar *text, uint32_t units, RdsExTextInfo *info) {
    return fmexport::guarded(kFailed, [&]() -> int32_t {
        if (text == nullptr || units < RDSEX_TEXT_UNITS) return kFailed;
        const tavrin::RadioText::View t = view().radioText.read();
        // A text that has started but has no characters yet still reports its A/B flag and
        // version, so a caller can notice the switch to a new text. Before any start both read as
        // unknown.
        if (t.received == 0) {
            text[0] = 0;
            setInfo(info, t.started != 0 ? t.abFlag : -1,
                    t.started != 0 ? t.version : RDSEX_TEXT_NONE, 0, 0);
            return 0;
        }
        // Version 0 carries four characters per segment, the other version two, so over the same
        // 16 segments the latter has half the positions.
        const int positions =
            t.version == 0 ? tavrin::RadioText::kChars : tavrin::RadioText::kChars / 2;
        const int end = textEnd(t, positions);
        // bit_width is the highest received position plus one, so the tail that has not arrived is
        // cut off instead of shown as spaces. Received 0x0F0F without an end mark shows 12
        // positions, with 4 to 7 as spaces.
        const int shown = std::min(end, static_cast<int>(std::bit_width(t.received)));
        // Shifting a 64-bit value by 64 is undefined, hence the separate case. Only positions
        // before the end mark are wanted: with received 0x1FFF and the mark at 12, the mask is
        // 0xFFF and the text is complete. A mark at 0 wants nothing, so that empty text is
        // complete at once.
        const uint64_t wanted = end >= 64 ? ~uint64_t{0} : (uint64_t{1} << end) - 1;
        const int32_t length =
            convert(t.bytes, t.received, shown, text, units, TextKind::RadioText);
        setInfo(info, t.abFlag, t.version, length, (t.received & wanted) == wanted ? 1 : 0);
        return 0;
    });
}

TAVRIN_API int32_t RdsExGetCompleteRadioText(RdsChar *text, uint32_t units, RdsExTextInfo *info) {
    return fmexport::guarded(kFailed, [&]() -> int32_t {
        if (text == nullptr || units < RDSEX_TEXT_UNITS) return kFailed;
        const tavrin::RadioText::View t = view().radioText.read();
        // The last complete text is kept apart from the one being received and has its own flag,
        // version and length, which may differ from those RdsExGetRadioText reports.
        if (t.hasComplete == 0) {
            text[0] = 0;
            setInfo(info, -1, RDSEX_TEXT_NONE, 0, 0);
            return 0;
        }
        const int32_t length =
            convert(t.complete, ~uint64_t{0}, t.completeLength, text, units, TextKind::RadioText);
        setInfo(info, t.completeAbFlag, t.completeVersion, length, 1);
        return 0;
    });
}

TAVRIN_API int32_t RdsExGetPtyn(RdsChar *name, uint32_t units, RdsExTextInfo *info) {
    return fmexport::guarded(kFailed, [&]() -> int32_t {
        if (name == nullptr || units < RDSEX_PTYN_UNITS) return kFailed;
        // As with the service name: empty until the first character, then always the full width
        // with spaces in the gaps.
        const tavrin::Ptyn::View p = view().names.read().ptyn;
        const int count = p.received == 0 ? 0 : tavrin::Ptyn::kChars;
        const int32_t length = convert(p.bytes, p.received, count, name, units);
        // The A/B flag is reported only once some position has arrived; until then its stored
        // value would pass for a real flag.
        setInfo(info, p.received == 0 ? -1 : p.abFlag, RDSEX_TEXT_NONE, length,
                p.received == 0xFF ? 1 : 0);
        return 0;
    });
}

// The section is published in the export's own struct, so it is handed over without conversion.
TAVRIN_API int32_t RdsExGetAlternativeFrequencies(RdsExAfList *list) {
    return fmexport::guarded(kFailed, [&]() -> int32_t {
        if (list == nullptr) return kFailed;
        *list = view().alternativeFrequencies.read();
        return 0;
    });
}

TAVRIN_API int32_t RdsExGetOtherNetworks(RdsExOtherNetwork *networks, uint32_t capacity,
                                         uint32_t *count) {
    return fmexport::guarded(kFailed, [&]() -> int32_t {
        if (networks == nullptr && capacity != 0) return kFailed;
        // One copy of the whole store, so that the count, the entries and the tuned frequency all
        // come from the same publication.
        const tavrin::rds::OtherNetworks eon = view().otherNetworks.read();
        const size_t held = std::min<size_t>(eon.count(), RDSEX_EON_CAPACITY);
        // Entries are limited by the caller's capacity, the reported count is not: with 5 networks
        // and capacity 2, two are written and count is 5, which shows the caller that more room is
        // needed.
        for (size_t i = 0; i < held && i < capacity; ++i) {
            const tavrin::rds::OtherNetwork &n = eon.at(i);
            RdsExOtherNetwork out{};
            out.pi = n.pi;
            out.programType = orUnknown(n.pty);
            out.tp = orUnknown(n.tp);
            out.ta = orUnknown(n.ta);
            // The flag decides, not the value, so a received programme item number of 0 stays
            // distinct from none.
            out.pin = n.hasPin != 0 ? n.pin : -1;
            out.psReceived = n.psReceived;
            // Without this test a network whose name has not arrived would show a row of spaces;
            // skipped, the zeroed buffer stays an empty string.
            if (n.psReceived != 0)
                convert(n.psBytes, n.psReceived, tavrin::ProgramName::kChars, out.ps,
                        RDSEX_PS_UNITS);
            // Clamped before the copy, so afCount always matches the frequencies really present in
            // the fixed array.
            out.afCount = std::min<int32_t>(n.afCount, RDSEX_EON_AF_CAPACITY);
            std::copy_n(n.afKHz, out.afCount, out.afKHz);
            out.mappedCount = static_cast<int32_t>(
                mappedInOrder(n, eon.tunedFrequency(), out.mapped, RDSEX_EON_MAPPED_CAPACITY));
            networks[i] = out;
        }
        if (count != nullptr) *count = static_cast<uint32_t>(held);
        return 0;
    });
}

TAVRIN_API int32_t RdsExGetMappedFrequencies(int32_t pi, RdsExMappedFrequency *out,
                                             uint32_t capacity, uint32_t *count) {
    return fmexport::guarded(kFailed, [&]() -> int32_t {
        if ((out == nullptr && capacity != 0) || pi < 0 || pi > 0xFFFF) return kFailed;
        const tavrin::rds::OtherNetworks eon = view().otherNetworks.read();
        const tavrin::rds::OtherNetwork *n = eon.find(static_cast<uint16_t>(pi));
        // A PI that is not in the store fails, unlike the getters that answer missing data with an
        // empty result.
        if (n == nullptr) return kFailed;
        if (out != nullptr) mappedInOrder(*n, eon.tunedFrequency(), out, capacity);
        // The number held, not the number written, so a call with a null array and capacity 0 can
        // be used to size the buffer.
        if (count != nullptr) *count = n->mappedCount;
        return 0;
    });
}

TAVRIN_API int32_t RdsExGetOpenDataApplications(RdsExOdaAnnouncement *applications,
                                                uint32_t capacity, uint32_t *count) {
    return fmexport::guarded(kFailed, [&]() -> int32_t {
        if (applications == nullptr && capacity != 0) return kFailed;
        const tavrin::rds::OpenDataApps apps = view().openDataApps.read();
        const size_t held = std::min<size_t>(apps.count(), RDSEX_ODA_CAPACITY);
        // Same contract as for other networks: writing stops at the caller's capacity while count
        // gives all that are held.
        for (size_t i = 0; i < held && i < capacity; ++i) {
            const tavrin::rds::OdaAnnouncement &a = apps.at(i);
            applications[i] = RdsExOdaAnnouncement{a.aid, a.groupCode, a.message};
        }
        if (count != nullptr) *count = static_cast<uint32_t>(held);
        return 0;
    });
}

TAVRIN_API int32_t RdsExGetRtPlus(RdsExRtPlus *rtPlus) {
    return fmexport::guarded(kFailed, [&]() -> int32_t {
        if (rtPlus == nullptr) return kFailed;
        const tavrin::rds::RtPlus r = view().rtPlus.read();
        RdsExRtPlus out{};
        out.announced = r.announced() ? 1 : 0;
        out.groupCode = r.announced() ? r.groupCode() : -1;
        // Three states: -1 until tags have come, then 0 or 1. The toggle follows the same rule.
        out.running = r.hasTags() ? (r.running() ? 1 : 0) : -1;
        out.toggle = r.hasTags() ? r.toggle() : -1;
        const size_t items = std::min<size_t>(r.itemCount(), RDSEX_RTPLUS_ITEM_CAPACITY);
        for (size_t i = 0; i < items; ++i) {
            const tavrin::rds::RtPlusItem &item = r.item(i);
            out.items[i].contentType = item.contentType;
            // An item's text is cut to leave room for the terminator.
            const size_t units = std::min<size_t>(item.units, RDSEX_TEXT_UNITS - 1);
            std::copy_n(item.text, units, out.items[i].text);
            out.items[i].text[units] = 0;
        }
        out.itemCount = static_cast<int32_t>(items);
        *rtPlus = out;
        return 0;
    });
}

TAVRIN_API int32_t RdsExGetRtPlusItem(int32_t contentType, RdsChar *text, uint32_t units) {
    return fmexport::guarded(kFailed, [&]() -> int32_t {
        // Type 0 is refused here but has a name in the look-up below. The range check also makes
        // the narrowing cast to uint8_t lossless.
        if (text == nullptr || units < RDSEX_TEXT_UNITS || contentType < 1 ||
            contentType >= kRtPlusTypes)
            return kFailed;
        const tavrin::rds::RtPlus r = view().rtPlus.read();
        // The pointer refers into the local copy r, so it is valid only within this call. A type
        // with no item gives an empty text and success.
        const tavrin::rds::RtPlusItem *item = r.find(static_cast<uint8_t>(contentType));
        const size_t n = item == nullptr ? 0 : std::min<size_t>(item->units, RDSEX_TEXT_UNITS - 1);
        if (item != nullptr) std::copy_n(item->text, n, text);
        text[n] = 0;
        return 0;
    });
}

TAVRIN_API int32_t RdsExGetRtPlusContentTypeName(int32_t type, char *name, uint32_t size) {
    return fmexport::guarded(kFailed, [&]() -> int32_t {
        if (name == nullptr || size < RDSEX_RTPLUS_TYPE_NAME_SIZE || type < 0 ||
            type >= kRtPlusTypes)
            return kFailed;
        // Needs no published data: the answer depends on the type alone.
        copyAscii(tavrin::rds::rtPlusContentTypeName(static_cast<uint8_t>(type)), name, size);
        return 0;
    });
}

TAVRIN_API int32_t RdsExGetBlockErrorRate(RdsExBlockErrorRate *rate) {
    return fmexport::guarded(kFailed, [&]() -> int32_t {
        if (rate == nullptr) return kFailed;
        // Two raw counts from one section, so they belong together. Both are 0 before the first
        // publication, so a caller should test counted before dividing.
        const tavrin::BlockErrorRate::View q = view().quality.read().errorRate;
        *rate = RdsExBlockErrorRate{q.errored, q.counted};
        return 0;
    });
}

TAVRIN_API int32_t RdsExGetClockTime(RdsExClockTime *clock) {
    return fmexport::guarded(kFailed, [&]() -> int32_t {
        if (clock == nullptr) return kFailed;
        // All zero until a time is published, so valid is then 0 and the other two fields mean
        // nothing.
        const tavrin::ClockSection c = view().clock.read();
        *clock = RdsExClockTime{c.utcSeconds, c.localOffset, c.valid};
        return 0;
    });
}

TAVRIN_API int32_t RdsExSetStationMemoryFile(const char *path) {
    // A null path becomes an empty string, because building a std::string from a null pointer is
    // not allowed.
    return fmexport::guarded(kFailed, [&]() -> int32_t {
        return tavrin::stationMemory().useFile(path == nullptr ? std::string() : path) ? 0
                                                                                       : kFailed;
    });
}

// Acts on the station memory and publishes nothing itself.
TAVRIN_API int32_t RdsExForgetStations(void) {
    return fmexport::guarded(kFailed, [&]() -> int32_t {
        tavrin::stationMemory().clear();
        return 0;
    });
}

}  // extern "C"
