#include "output.hpp"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "rds_text.hpp"

namespace fmradio {
namespace {

using nlohmann::json;

// Replaces invalid UTF-8 rather than failing: RDS text is what the station sent.
std::string dump(const json &j) {
    return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

void addRdsFields(json *j, const StationSnapshot &s) {
    (*j)["pi"] = formatPi(s.pi);
    (*j)["ps"] = s.ps;
    (*j)["rt"] = s.radioText;
    (*j)["rt_partial"] = s.radioTextPartial;
    (*j)["pty"] = s.pty;
    (*j)["prog_type"] = ptyName(s.pty);
    (*j)["tp"] = s.tp;
    (*j)["ta"] = s.ta;
    (*j)["traffic"] = trafficName(trafficOf(s.tp, s.ta));
    (*j)["ms"] = s.music ? "music" : "speech";
    (*j)["di"] = {{"stereo", s.di[0] != 0},
                  {"artificial_head", s.di[1] != 0},
                  {"compressed", s.di[2] != 0},
                  {"dynamic_pty", s.di[3] != 0}};
    json groups = json::array();
    if (s.seen4A) groups.push_back("4A");
    if (s.seen8A) groups.push_back("8A");
    if (s.seen14A) groups.push_back("14A");
    (*j)["groups"] = groups;
    if (s.hasClock) (*j)["clock_time"] = s.clockTime;
}

}  // namespace

std::string groupsSeen(const StationSnapshot &s) {
    std::string g;
    for (auto [seen, name] : {std::pair{s.seen4A, "4A"}, {s.seen8A, "8A"}, {s.seen14A, "14A"}}) {
        if (!seen) continue;
        if (!g.empty()) g += ' ';
        g += name;
    }
    return g;
}

std::string radioTextShown(const StationSnapshot &s) {
    return s.radioTextPartial ? s.radioText + " (partial)" : s.radioText;
}

std::string formatStationTable(const std::vector<ScannedStation> &stations) {
    std::string out;
    char line[512];
    std::snprintf(line, sizeof line, "%-7s %-6s %-6s %-8s %-21s %-5s %s\n", "MHz", "Signal", "PI",
                  "PS", "PTY", "TP/TA", "Radiotext");
    out += line;
    for (const auto &st : stations) {
        const StationSnapshot &s = st.data;
        std::string pty = "-", flags = "-", pi = "-", ps = "(no RDS)";
        if (s.hasRds) {
            pty = std::to_string(s.pty) + " " + ptyName(s.pty);
            flags = trafficColumn(trafficOf(s.tp, s.ta));
            pi = formatPi(s.pi);
            ps = s.ps;
        }
        // PS and radiotext may hold multi-byte characters: pad by hand.
        auto pad = [](std::string t, size_t width) {
            size_t chars = 0;
            for (unsigned char c : t) chars += (c & 0xC0) != 0x80;
            if (chars < width) t.append(width - chars, ' ');
            return t;
        };
        std::snprintf(line, sizeof line, "%-7s %-6u %-6s %s %-21s %-5s %s\n",
                      formatMHz(s.frequencyKHz).c_str(), st.signal, pi.c_str(), pad(ps, 8).c_str(),
                      pty.c_str(), flags.c_str(), radioTextShown(s).c_str());
        out += line;
    }
    return out;
}

std::string stationJson(const ScannedStation &st) {
    json j;
    j["event"] = "station";
    j["freq_khz"] = st.data.frequencyKHz;
    j["signal"] = st.signal;
    j["rds"] = st.data.hasRds;
    if (st.data.hasRds) addRdsFields(&j, st.data);
    return dump(j);
}

std::string eventJson(const std::string &event, double seconds, const StationSnapshot &s,
                      std::optional<uint32_t> signal) {
    json j;
    j["event"] = event;
    j["time"] = static_cast<double>(static_cast<int64_t>(seconds * 1000.0)) / 1000.0;
    j["freq_khz"] = s.frequencyKHz;
    if (signal) j["signal"] = *signal;
    if (s.hasRds) addRdsFields(&j, s);
    return dump(j);
}

std::string eventLine(const std::string &event, double seconds, const std::string &value) {
    char buf[512];
    std::snprintf(buf, sizeof buf, "[%6.1fs] %-9s %s", seconds, event.c_str(), value.c_str());
    return buf;
}

}  // namespace fmradio
