// The stations' texts on air: what the generator sends, read back through the RDS character
// table as a receiver reads it, is the text of the station file or the built-in list.
#include <gtest/gtest.h>

#include <map>
#include <rds_charset.hpp>
#include <rds_group_layout.hpp>
#include <set>

#include "builtin_stations.hpp"
#include "group_source.hpp"
#include "station_file.hpp"

namespace fmsim {
namespace {

namespace layout = rds::layout;

constexpr double kGroupSeconds = 104.0 / 1187.5;
constexpr int64_t kNoonUtc = 1710072000;  // 2024-03-10 12:00:00

// Valid UTF-8 (as the tests write it) as UTF-16; the texts here stay in the BMP.
std::u16string utf16(const std::string &utf8) {
    std::u16string out;
    for (size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        const size_t length = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
        char32_t cp = length == 1 ? c : c & (0x7F >> length);
        for (size_t k = 1; k < length; ++k)
            cp = cp << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3Fu);
        out.push_back(cp > 0xFFFF ? u'\uFFFD' : static_cast<char16_t>(cp));
        i += length;
    }
    return out;
}

std::u16string decoded(const std::string &bytes) {
    std::u16string out(bytes.size() + 1, u'\0');
    const size_t n = tavrin::rds::decodeText(reinterpret_cast<const uint8_t *>(bytes.data()),
                                             bytes.size(), out.data(), out.size());
    out.resize(n);
    return out;
}

// What a receiver puts together from a station's groups, read through the table: whole PS
// names (0A), whole radiotexts (2A, up to the carriage return; the generator sends a new text
// from segment 0 on, in order) and the other network's PS
// (14A variants 0..3).
struct Received {
    std::set<std::u16string> ps, radioTexts, otherPs;
};

Received receive(const Station &station, double seconds) {
    GeneratedGroups source(station, kNoonUtc);
    Received r;
    std::string ps(8, ' '), rt(64, ' '), other(8, ' ');
    for (size_t i = 0; i < static_cast<size_t>(seconds / kGroupSeconds); ++i) {
        const RdsGroup g = source.next();
        layout::Blocks b{g.blocks[0], g.blocks[1], g.blocks[2], g.blocks[3]};
        const uint32_t code = layout::kGroupCode.get(b);
        if (code == layout::groupCode(0, false)) {
            const uint32_t s = layout::kPsSegment.get(b);
            ps[2 * s] = static_cast<char>(layout::kPsFirst.get(b));
            ps[2 * s + 1] = static_cast<char>(layout::kPsSecond.get(b));
            if (s == 3) r.ps.insert(decoded(ps));
        } else if (code == layout::groupCode(2, false)) {
            const uint32_t s = layout::kTextSegment.get(b);
            const layout::Field chars[] = {layout::kTextC1, layout::kTextC2, layout::kTextD1,
                                           layout::kTextD2};
            for (size_t k = 0; k < 4; ++k) rt[4 * s + k] = static_cast<char>(chars[k].get(b));
            // Whole once the return has come, or the last segment of a text of 64.
            const size_t end = rt.find('\r');
            if ((end != std::string::npos && end < 4 * s + 4) || s == 15)
                r.radioTexts.insert(decoded(rt));
        } else if (code == layout::groupCode(14, false)) {
            const uint32_t v = layout::kEonVariant.get(b);
            other[2 * v] = static_cast<char>(layout::kEonPsFirst.get(b));
            other[2 * v + 1] = static_cast<char>(layout::kEonPsSecond.get(b));
            if (v == 3) r.otherPs.insert(decoded(other));
        }
    }
    return r;
}

// The stand-ins (rds_charset.hpp) for the characters of the built-in stations that the table
// lacks.
const std::map<char16_t, char16_t> kBuiltinStandIns = {
    {u'\u00AB', u'"'}, {u'\u00BB', u'"'}, {u'\u00B7', u'.'}};

std::set<std::u16string> asReceived(const std::vector<std::string> &texts) {
    std::set<std::u16string> out;
    for (const std::string &t : texts) {
        std::u16string u = utf16(t);
        for (char16_t &c : u)
            if (const auto s = kBuiltinStandIns.find(c); s != kBuiltinStandIns.end()) c = s->second;
        out.insert(u);
    }
    return out;
}

// Two minutes: every PS frame, radiotext and 14A variant of each station comes round.
TEST(TextOnAir, EveryBuiltinStationReadsBackAsItsOwnText) {
    for (const Station &s : builtinStations()) {
        if (!s.hasRds) continue;
        SCOPED_TRACE(s.frequencyKHz);
        const Received r = receive(s, 120);
        EXPECT_EQ(r.ps, asReceived(s.psFrames));
        EXPECT_EQ(r.radioTexts, asReceived(s.radioTexts));
        if (s.sends14A) {
            EXPECT_EQ(r.otherPs, asReceived({s.eonPs}));
        }
    }
}

// Letters of the table arrive as themselves; others as their stand-in or '?'.
TEST(TextOnAir, StationFileTextsReadBackThroughTheTable) {
    const struct {
        const char *json;  // a radiotext in the station file, JSON-escaped
        std::u16string received;
    } cases[] = {
        {"Grüße aus Köln, Señor Müller", u"Grüße aus Köln, Señor Müller"},
        {"Bjørn på Ærø: 5 € \\u00e4", u"Bjørn på Ærø: 5 € ä"},
        {"Ça va, Zoë? Şarkı 1½", u"Ça va, Zoë? Şarkı 1½"},
        {"Łódź – «Wisła»", u"Lódź - \"Wisla\""},  // no Ł, ł, dash or guillemets in the table
        {"Tschüß \\ud83d\\ude00 x^2~", u"Tschüß ? x?2?"},
        // 64 characters, 128 bytes of UTF-8: the whole text, without a closing return.
        {"ÄÖÜäöüßéÄÖÜäöüßéÄÖÜäöüßéÄÖÜäöüßéÄÖÜäöüßéÄÖÜäöüßéÄÖÜäöüßéÄÖÜäöüßé",
         u"ÄÖÜäöüßéÄÖÜäöüßéÄÖÜäöüßéÄÖÜäöüßéÄÖÜäöüßéÄÖÜäöüßéÄÖÜäöüßéÄÖÜäöüßé"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        // Eight characters of PS, sixteen bytes of UTF-8: the limit counts characters.
        const std::string text = std::string(R"({"mode": "replace", "stations": [)") +
                                 R"({"frequency_khz": 95000, "pi": "0xD3A1", "ps": "ÄØß ÉÑ",)" +
                                 R"("eon": {"pi": "0xD3A2", "ps": "ÖÜäöüßéÀ"},)" +
                                 R"("radiotext": ")" + c.json + "\"}]}";
        StationFile file;
        std::string error;
        ASSERT_TRUE(parseStationFile(text, "s.json", ".", &file, &error)) << error;
        Station station = file.stations.front();
        station.radioTextSeconds = 1000;
        const Received r = receive(station, 20);
        EXPECT_EQ(r.ps, (std::set<std::u16string>{u"ÄØß ÉÑ  "}));
        EXPECT_EQ(r.otherPs, (std::set<std::u16string>{u"ÖÜäöüßéÀ"}));
        EXPECT_EQ(r.radioTexts, (std::set<std::u16string>{c.received}));
    }
}

// A scrolling PS moves a character at a time, not a byte: every frame is eight characters.
TEST(TextOnAir, ScrollingPsMovesByCharacters) {
    Station s;
    s.pi = 0xD3A1;
    s.psFrames = scrollingPsFrames("Café Ökö", 1);
    s.psFrameSeconds = 1;
    const Received r = receive(s, 30);
    EXPECT_EQ(r.ps, (std::set<std::u16string>{u"Café Ökö", u"afé Ökö ", u"fé Ökö  ", u"é Ökö   ",
                                              u" Ökö   C", u"Ökö   Ca", u"kö   Caf", u"ö   Café",
                                              u"   Café ", u"  Café Ö", u" Café Ök"}));
}

}  // namespace
}  // namespace fmsim
