/*
 * Turns station snapshots into text for people and into one-line JSON, returning strings and
 * leaving the printing to the caller. stationJson and eventJson both fill their objects through
 * addRdsFields, which adds addDetailFields, so a station looks the same in either. The functions
 * ending in Shown word the same data for reading and give an empty string where there is nothing
 * to show. Small formatters such as groupNames and hexWord serve both sides, and no state is kept
 * between calls.
 */
#include "output.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "rds_text.hpp"

namespace fmradio {
namespace {

using nlohmann::json;

// Replaces invalid UTF-8 rather than failing: RDS text is what the station sent.
std::vector<std::string> groupNames(uint32_t groupTypes) {
    constexpr int kGroupCodes = 32;  // type * 2 + version
    std::vector<std::string> names;
    // The bit's number is the group code: 22 is type 11 with an even code, "11A", and 23 is "11B".
    // Counting upwards lists the groups from 0A to 15B.
    for (int code = 0; code < kGroupCodes; ++code)
        if ((groupTypes >> code) & 1u)
            names.push_back(std::to_string(code >> 1) + ((code & 1) != 0 ? "B" : "A"));
    return names;
}

// Indent -1 keeps the object on one line, as line-delimited JSON needs, and false leaves UTF-8
// characters unescaped. With the library's default error handler a broken byte in a station's text
// would throw.
std::string dump(const json &j) {
    return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Always two digits, so 10 gives "0A".
std::string hexByte(uint8_t v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02X", v);
    return buf;
}

std::string hexWord(uint16_t v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", v);
    return buf;
}

// "11A"; "none" for an application in 3A only, "fault" for the temporary data fault code.
std::string odaGroupName(int groupCode) {
    // Must come before the test for negative codes, which would turn -1 into "fault" as well.
    if (groupCode == -1) return "none";
    if (groupCode < 0) return "fault";
    return std::to_string(groupCode >> 1) + ((groupCode & 1) != 0 ? "B" : "A");
}

// Values that were not received are left out, but "af" and "mapped" are always present, if need be
// as empty lists.
json otherNetworkJson(const OtherNetwork &on) {
    json o;
    o["pi"] = formatPi(on.pi);
    if (!on.ps.empty()) o["ps"] = on.ps;
    if (on.pty) o["pty"] = *on.pty;
    if (on.tp) o["tp"] = *on.tp;
    if (on.ta) o["ta"] = *on.ta;
    o["af"] = on.afKHz;
    // Made an array explicitly: a default json value is null and would print as null, not [], when
    // nothing is appended.
    json mapped = json::array();
    for (const MappedFrequency &m : on.mapped)
        mapped.push_back({{"tuned_khz", m.tunedKHz}, {"other_khz", m.otherKHz}});
    o["mapped"] = mapped;
    return o;
}

// The full decoder's fields. Lists are always there (empty when nothing came); a value the
// station has not sent is left out, as clock_time is.
void addDetailFields(json *j, const StationDetails &d) {
    (*j)["pty_table"] = d.rbds ? "rbds" : "rds";
    if (!d.ptyName.empty()) (*j)["pty_name"] = d.ptyName;
    if (!d.ptyn.empty()) (*j)["ptyn"] = d.ptyn;
    (*j)["af"] = d.afKHz;
    (*j)["af_regional"] = d.afRegionalKHz;
    (*j)["af_complete"] = d.afComplete;
    // A character of zero means no method is known. The string is needed because a bare char would
    // be stored as a number.
    if (d.afMethod != 0) (*j)["af_method"] = std::string(1, d.afMethod);
    if (d.country) {
        json c;
        c["ecc"] = hexByte(d.country->ecc);
        if (!d.country->iso.empty()) c["iso"] = d.country->iso;
        if (!d.country->name.empty()) c["name"] = d.country->name;
        (*j)["country"] = c;
    }
    if (!d.language.empty()) (*j)["language"] = d.language;
    if (!d.callLetters.empty()) (*j)["call_letters"] = d.callLetters;
    json others = json::array();
    for (const OtherNetwork &on : d.otherNetworks) others.push_back(otherNetworkJson(on));
    (*j)["other_networks"] = others;
    json apps = json::array();
    for (const OpenDataApp &app : d.openDataApps) {
        json a;
        a["aid"] = hexWord(app.aid);
        a["group"] = odaGroupName(app.groupCode);
        if (!app.name.empty()) a["name"] = app.name;
        apps.push_back(a);
    }
    (*j)["oda"] = apps;
    if (d.rtPlus) {
        // An explicit object, so that an entry with no title, artist or running flag prints as {}
        // and not null.
        json r = json::object();
        if (!d.rtPlus->title.empty()) r["title"] = d.rtPlus->title;
        if (!d.rtPlus->artist.empty()) r["artist"] = d.rtPlus->artist;
        // Tests whether the flag was received, not its value: a received false is written out.
        if (d.rtPlus->running) r["running"] = *d.rtPlus->running;
        (*j)["rt_plus"] = r;
    }
    // For example 0.012345 becomes 123.45, rounds to 123 and is written as 0.0123.
    if (d.blockErrorRate) {
        // Four places are plenty for a rate and keep the line short.
        (*j)["block_error_rate"] = std::round(*d.blockErrorRate * 10000.0) / 10000.0;
    }
    // The offset is written only together with the time it belongs to.
    if (!d.clockUtc.empty()) {
        (*j)["clock_utc"] = d.clockUtc;
        (*j)["clock_offset"] = d.clockOffset;
    }
}

// Keeps the key in the object with null for a value not received, unlike the detail fields, whose
// keys are left out.
template <typename T>
json orNull(const std::optional<T> &v) {
    return v ? json(*v) : json(nullptr);
}

void addRdsFields(json *j, const StationSnapshot &s) {
    (*j)["pi"] = formatPi(s.pi);
    (*j)["ps"] = s.ps;
    (*j)["rt"] = s.radioText;
    (*j)["rt_partial"] = s.radioTextPartial;
    (*j)["pty"] = orNull(s.pty);
    (*j)["tp"] = orNull(s.tp);
    (*j)["ta"] = orNull(s.ta);
    // Null until both flags have been received, since one alone does not tell the traffic state.
    const auto traffic = trafficOf(s);
    (*j)["traffic"] = traffic ? json(trafficName(*traffic)) : json(nullptr);
    (*j)["ms"] = s.music ? json(*s.music ? "music" : "speech") : json(nullptr);
    (*j)["di"] = {{"stereo", s.di[0] != 0},
                  {"artificial_head", s.di[1] != 0},
                  {"compressed", s.di[2] != 0},
                  {"dynamic_pty", s.di[3] != 0}};
    json groups = json::array();
    for (const std::string &g : groupNames(s.groupTypes)) groups.push_back(g);
    (*j)["groups"] = groups;
    if (s.hasClock) (*j)["clock_time"] = s.clockTime;
    addDetailFields(j, s.details);
}

}  // namespace

std::string groupsSeen(const StationSnapshot &s) {
    std::string g;
    for (const std::string &name : groupNames(s.groupTypes)) g += (g.empty() ? "" : " ") + name;
    return g;
}

// The number comes first and stays alone when there is no name for it, so the code is never
// hidden.
std::string ptyShown(const StationSnapshot &s) {
    if (!s.pty) return "";
    const std::string code = std::to_string(*s.pty);
    return s.details.ptyName.empty() ? code : code + " " + s.details.ptyName;
}

// Needs both flags; the overload for two plain values then does the classifying.
std::optional<Traffic> trafficOf(const StationSnapshot &s) {
    if (!s.tp || !s.ta) return std::nullopt;
    return trafficOf(*s.tp, *s.ta);
}

std::string frequencyList(const std::vector<uint32_t> &kHz) {
    std::string out;
    for (uint32_t f : kHz) {
        if (!out.empty()) out += ' ';
        out += formatMHz(f);
    }
    return out;
}

// Regional frequencies are taken out of the main list and put after it: A, B and C with C regional
// read "A B, regional C".
std::string afShown(const StationDetails &d) {
    std::vector<uint32_t> same;
    for (uint32_t f : d.afKHz)
        if (std::find(d.afRegionalKHz.begin(), d.afRegionalKHz.end(), f) == d.afRegionalKHz.end())
            same.push_back(f);
    std::string list = frequencyList(same);
    if (!d.afRegionalKHz.empty())
        list += (list.empty() ? "regional " : ", regional ") + frequencyList(d.afRegionalKHz);
    // The condition covers both parts of the ||, so an empty list stays empty instead of reading "
    // (incomplete)".
    return list.empty() || d.afComplete ? list : list + " (incomplete)";
}

std::string openDataAppsShown(const StationDetails &d) {
    std::string out;
    for (const OpenDataApp &app : d.openDataApps) {
        if (!out.empty()) out += ", ";
        out += hexWord(app.aid);
        if (!app.name.empty()) out += " " + app.name;
        // The two special codes get their own wording here; an ordinary code such as 22 reads "in
        // 11A".
        if (app.groupCode == -1) {
            out += " (3A only)";
        } else if (app.groupCode == -2) {
            out += " (data fault)";
        } else {
            out += " in " + odaGroupName(app.groupCode);
        }
    }
    return out;
}

std::string countryShown(const StationDetails &d) {
    std::string out;
    if (d.country) {
        out = hexByte(d.country->ecc);
        if (!d.country->iso.empty()) out += " " + d.country->iso;
        if (!d.country->name.empty()) out += " " + d.country->name;
    }
    // The language may come without a country, and then the separating comma is left out.
    if (!d.language.empty()) out += (out.empty() ? "language " : ", language ") + d.language;
    return out;
}

std::string rtPlusShown(const StationDetails &d) {
    if (!d.rtPlus) return "";
    std::string out;
    if (!d.rtPlus->title.empty()) out = "title " + d.rtPlus->title;
    if (!d.rtPlus->artist.empty())
        out += (out.empty() ? "artist " : ", artist ") + d.rtPlus->artist;
    // RT+ was seen but brought neither title nor artist yet; an empty string would look as if
    // there were no RT+ at all.
    if (out.empty()) return "announced";
    // Comparing with false is deliberate for an optional: it holds only when the flag was received
    // as false. Writing !running would also hold when it was never received.
    return d.rtPlus->running == false ? out + " (no item running)" : out;
}

std::string otherNetworksShown(const StationDetails &d, uint32_t tunedKHz) {
    std::string out;
    for (const OtherNetwork &on : d.otherNetworks) {
        if (!out.empty()) out += ", ";
        out += formatPi(on.pi);
        if (!on.ps.empty()) out += " " + on.ps;
        std::vector<uint32_t> here;
        // Keeps only the mappings for the frequency tuned to; those for other frequencies of this
        // station are not shown.
        for (const MappedFrequency &m : on.mapped)
            if (m.tunedKHz == tunedKHz) here.push_back(m.otherKHz);
        if (!here.empty()) out += " (mapped " + frequencyList(here) + ")";
    }
    return out;
}

// A rate of 0.0123 reads "1.2% of blocks".
std::string errorRateShown(const StationDetails &d) {
    if (!d.blockErrorRate) return "";
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.1f%% of blocks", *d.blockErrorRate * 100.0);
    return buf;
}

std::string radioTextShown(const StationSnapshot &s) {
    return s.radioTextPartial ? s.radioText + " (partial)" : s.radioText;
}

std::string formatStationTable(const std::vector<ScannedStation> &stations) {
    // Columns padded by characters, not bytes: PS and radiotext may hold multi-byte ones.
    auto pad = [](std::string t, size_t width) {
        size_t chars = 0;
        // Counts the bytes that start a character: UTF-8 continuation bytes have the form
        // 10xxxxxx, which the mask turns into 0x80. A two-byte letter thus counts once.
        for (unsigned char c : t) chars += (c & 0xC0) != 0x80;
        // A text wider than its column is not cut; it pushes the rest of its row to the right.
        if (chars < width) t.append(width - chars, ' ');
        return t;
    };
    // The widths are repeated in the row below and have to be changed in both places. Radiotext is
    // last and needs no padding.
    std::string out = pad("MHz", 7) + " " + pad("Signal", 6) + " " + pad("PI", 6) + " " +
                      pad("PS", 8) + " " + pad("PTY", 21) + " " + pad("TP/TA", 5) + " Radiotext\n";
    for (const auto &st : stations) {
        const StationSnapshot &s = st.data;
        // These stand for a station without RDS; "(no RDS)" just fills the 8 characters of the PS
        // column. With RDS but no name yet, PS becomes "-".
        std::string pty = "-", flags = "-", pi = "-", ps = "(no RDS)";
        if (s.hasRds) {
            if (s.pty) pty = ptyShown(s);
            if (const auto traffic = trafficOf(s)) flags = trafficColumn(*traffic);
            pi = formatPi(s.pi);
            ps = s.ps.empty() ? "-" : s.ps;
        }
        out += pad(formatMHz(s.frequencyKHz), 7) + " " + pad(std::to_string(st.signal), 6) + " " +
               pad(pi, 6) + " " + pad(ps, 8) + " " + pad(pty, 21) + " " + pad(flags, 5) + " " +
               radioTextShown(s) + "\n";
    }
    return out;
}

std::string stationJson(const ScannedStation &st) {
    json j;
    j["event"] = "station";
    j["freq_khz"] = st.data.frequencyKHz;
    j["signal"] = st.signal;
    j["rds"] = st.data.hasRds;
    // Without RDS the object ends here, so a reader should look at "rds" before expecting the
    // other keys.
    if (st.data.hasRds) addRdsFields(&j, st.data);
    return dump(j);
}

std::string eventJson(const std::string &event, double seconds, const StationSnapshot &s,
                      std::optional<uint32_t> signal) {
    json j;
    j["event"] = event;
    // Cuts to whole milliseconds rather than rounding: 1.23456 becomes 1234 and then 1.234.
    j["time"] = static_cast<double>(static_cast<int64_t>(seconds * 1000.0)) / 1000.0;
    j["freq_khz"] = s.frequencyKHz;
    if (signal) j["signal"] = *signal;
    if (s.hasRds) addRdsFields(&j, s);
    return dump(j);
}

std::string eventLine(const std::string &event, double seconds, const std::string &value) {
    // Only the time and the name go through a buffer: the value (a list of 16 networks, a
    // text in UTF-8) is appended whole, never cut.
    char head[64];
    // Pads the time to 6 places and the name to 9 so that values line up: 12.34 seconds gives "[
    // 12.3s]". snprintf never writes past head; an overlong name would be cut.
    std::snprintf(head, sizeof head, "[%6.1fs] %-9s ", seconds, event.c_str());
    return head + value;
}

}  // namespace fmradio
