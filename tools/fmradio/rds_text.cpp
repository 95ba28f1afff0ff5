/*
 * Turns decoded values into the strings shown to people and scripts: UTF-16 text into UTF-8,
 * traffic flags into words, and frequencies, PI codes and times into set formats. The functions
 * share no changing state, so they can be called in any order. Both text converters replace
 * surrogates before they use the common encoder. Local time is put together from the UTC and
 * offset formatters, so a change to the shape of either output reaches it too.
 */
#include "rds_text.hpp"

#include <cstdio>

namespace fmradio {
namespace {

// Encodes a value below 0x10000 in one to three bytes. There is no four-byte form, so callers keep
// surrogates out. 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
void appendUtf8(std::string *out, uint32_t cp) {
    if (cp < 0x80) {
        out->push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace

std::string unicodeToUtf8(const char16_t *text, size_t maxUnits) {
    constexpr char16_t kFirstPrintable = 0x20;
    constexpr char16_t kDelete = 0x7F;
    constexpr char16_t kFirstLatin1Printable = 0xA0;
    std::string out;
    // The limit is tested before text[i] is read, so an array filled to its last unit needs no
    // closing zero.
    for (size_t i = 0; i < maxUnits && text[i] != 0; ++i) {
        const char16_t c = text[i];
        if (c < kFirstPrintable || (c >= kDelete && c < kFirstLatin1Printable)) {
            out.push_back(' ');  // a terminal would act on it (C0, DEL, C1)
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            out.push_back('?');
        } else {
            appendUtf8(&out, c);
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

std::string utf16ToUtf8(const char16_t *text) {
    std::string out;
    // There is no length limit here: the text must end with a zero unit.
    for (size_t i = 0; text[i] != 0; ++i) {
        const char16_t c = text[i];
        if (c >= 0xD800 && c <= 0xDFFF) {
            out.push_back('?');
        } else {
            appendUtf8(&out, c);
        }
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

Traffic trafficOf(bool tp, bool ta) {
    if (tp) return ta ? Traffic::Announcement : Traffic::Programme;
    return ta ? Traffic::OtherStation : Traffic::None;
}

namespace {

// How each state of the traffic flags is shown: table column, words, JSON name.
struct TrafficWords {
    const char *column;
    const char *text;
    const char *name;
};

const TrafficWords &wordsOf(Traffic t) {
    static const TrafficWords kWords[] = {
        {"--/--", "no TP", "none"},
        {"TP/--", "TP: traffic programme", "tp"},
        {"TP/TA", "TP, TA: traffic announcement now", "announcement"},
        {"EON", "no TP, TA: EON, carries another station's traffic announcements", "eon"},
    };
    // The enum value is the row index, so the rows must stay in the order of Traffic.
    return kWords[static_cast<size_t>(t)];
}

}  // namespace

const char *trafficColumn(Traffic t) {
    return wordsOf(t).column;
}

const char *trafficText(Traffic t) {
    return wordsOf(t).text;
}

const char *trafficName(Traffic t) {
    return wordsOf(t).name;
}

std::string formatMHz(uint32_t kHz) {
    char buf[32];
    if (kHz % 100 == 0) {
        std::snprintf(buf, sizeof buf, "%u.%u", kHz / 1000, (kHz % 1000) / 100);
    } else {
        // Anything below 10 kHz is cut off, not rounded, and the padding keeps a leading zero:
        // 100050 gives 50 / 10 = 5 and so "100.05".
        std::snprintf(buf, sizeof buf, "%u.%02u", kHz / 1000, (kHz % 1000) / 10);
    }
    return buf;
}

std::string formatPi(uint32_t pi) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%04X", pi & 0xFFFFu);
    return buf;
}

std::string formatUtc(int64_t secondsSince1970) {
    constexpr int64_t kSecondsPerDay = 86400;
    int64_t days = secondsSince1970 / kSecondsPerDay;
    int64_t rest = secondsSince1970 % kSecondsPerDay;
    // Division truncates toward zero, so an instant before 1970 leaves a negative rest: -1 becomes
    // day -1 with 86399 seconds, 23:59:59.
    if (rest < 0) {
        rest += kSecondsPerDay;
        --days;
    }
    // Days to the proleptic Gregorian calendar, in eras of 400 years from 0000-03-01; the
    // system's gmtime differs between platforms and is not needed for this.
    const int64_t z = days + 719468;
    // Subtracting 146096 first makes the division round down for a negative z as well, so dayOfEra
    // stays within 0 to 146096.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t dayOfEra = z - era * 146097;
    const int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // With March as month 0 the leap day comes last and shifts no other month. Day 173 gives 867 /
    // 153 = 5, August, and then day 173 - 153 + 1 = 21.
    const int64_t monthIndex = (5 * dayOfYear + 2) / 153;  // from March
    const int64_t day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    const int64_t month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lldZ",
                  static_cast<long long>(year), static_cast<long long>(month),
                  static_cast<long long>(day), static_cast<long long>(rest / 3600),
                  static_cast<long long>(rest % 3600 / 60), static_cast<long long>(rest % 60));
    return buf;
}

std::string formatOffset(int offsetHalfHours) {
    const int magnitude = offsetHalfHours < 0 ? -offsetHalfHours : offsetHalfHours;
    char buf[16];
    // The sign is printed apart from the hours, because -1 has 0 whole hours and must still give
    // "-00:30".
    std::snprintf(buf, sizeof buf, "%c%02d:%02d", offsetHalfHours < 0 ? '-' : '+', magnitude / 2,
                  (magnitude % 2) * 30);
    return buf;
}

std::string formatLocalTime(int64_t utcSecondsSince1970, int offsetHalfHours) {
    constexpr int64_t kSecondsPerHalfHour = 1800;
    std::string local = formatUtc(utcSecondsSince1970 + offsetHalfHours * kSecondsPerHalfHour);
    local.pop_back();  // the "Z"
    return local + formatOffset(offsetHalfHours);
}

}  // namespace fmradio
