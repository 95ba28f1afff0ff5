// Text conversions, the station table and the JSON objects.
#include "output.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "rds_text.hpp"
#include "scan.hpp"

namespace fmradio {
namespace {

// Checks how station data turns into text: character and number conversions first, then the JSON
// objects, the station table and the short forms shown to people. Most tests take a
// StationSnapshot from one of the builder functions, change a copy and compare what several
// formatters say of it, so that JSON and table agree on the same facts. JSON is parsed back before
// it is compared, which leaves the order of its keys free. Table rows are compared as text, so
// their column widths are part of what is tested.
TEST(RdsText, CharactersBecomeUtf8UpToTheEnd) {
    struct Case {
        std::u16string in;
        const char *out;
    } cases[] = {
        {u"RADIOKAT", "RADIOKAT"},
        {u"KITE FM ", "KITE FM"},
        {std::u16string(u"Caf\u00e9 \u00bbX\u00ab"), "Caf\xC3\xA9 \xC2\xBBX\xC2\xAB"},
        {u"Text\rrest", "Text rest"},
        {std::u16string(u"a\u0007b\u0085c"), "a b c"},  // control codes shown as spaces
    };
    for (const Case &c : cases) {
        // The copy gets an explicit zero at its end. Each case is shorter than the limit of 64, so
        // it is the zero that ends the text here and not the limit.
        std::u16string buf = c.in;
        buf.push_back(0);
        EXPECT_EQ(unicodeToUtf8(buf.c_str(), 64), c.out);
    }
    // The line ending is dropped here, not turned into spaces at the end.
    EXPECT_EQ(utf16ToUtf8(u"Status: cmd: tune\r\n"), "Status: cmd: tune");
    // The full decoder's text is Unicode already: every code point is kept, controls blanked.
    EXPECT_EQ(unicodeToUtf8(u"\u010cRo Vltava \u20ac\u000a\u2016 ", 64),
              "\u010cRo Vltava \u20ac \u2016");
    // The second argument limits the characters read: the first six are "Zeit f", and the umlaut
    // after them is left out.
    EXPECT_EQ(unicodeToUtf8(u"Zeit f\u00fcr Musik", 6), "Zeit f");
    // U+0085 and U+007F count as controls and become spaces. The no-break space at the end stays,
    // although an ordinary space there is trimmed.
    EXPECT_EQ(unicodeToUtf8(u"a\u0085b\u007fc\u00a0", 64), "a b c\u00a0");
}

TEST(RdsText, NumbersAndTimes) {
    // At least one decimal is shown, even for a whole number of MHz, and a second when the
    // frequency needs it, as 87.55 does.
    EXPECT_EQ(formatMHz(99500), "99.5");
    EXPECT_EQ(formatMHz(108000), "108.0");
    EXPECT_EQ(formatMHz(87550), "87.55");
    EXPECT_EQ(formatPi(0x5A34), "0x5A34");
    // A small PI is padded to four hexadecimal digits.
    EXPECT_EQ(formatPi(0x0E1), "0x00E1");
    // The offset counts half hours: 11 is five and a half hours, which takes 12:34 UTC to 18:04.
    EXPECT_EQ(formatLocalTime(1710074040, 11), "2024-03-10T18:04:00+05:30");
    // With a negative offset the half hour must go the same way as the hours: -7 is -03:30, and
    // 12:34 UTC becomes 09:04. Rounding -7 / 2 down to -4 would give the wrong hour.
    EXPECT_EQ(formatLocalTime(1710074040, -7), "2024-03-10T09:04:00-03:30");
    EXPECT_EQ(formatLocalTime(1735689540, 0), "2024-12-31T23:59:00+00:00");
    EXPECT_EQ(formatLocalTime(1598023740, 4), "2020-08-21T17:29:00+02:00");  // ČRo Vltava
    EXPECT_EQ(formatLocalTime(1735687800, 2), "2025-01-01T00:30:00+01:00");  // past midnight
    struct Utc {
        // The seconds need 64 bits: the last two cases, 4107542399 and -2203891200, both lie
        // outside the range of a signed 32-bit number.
        int64_t seconds;
        const char *iso;
    } utc[] = {
        {0, "1970-01-01T00:00:00Z"},
        {1598023740, "2020-08-21T15:29:00Z"},   // ČRo Vltava's clock in its RDS Spy report
        {951782400, "2000-02-29T00:00:00Z"},    // a leap day of a century divisible by 400
        {4107542399, "2100-02-28T23:59:59Z"},   // the last day the clock group can give
        {-2203891200, "1900-03-01T00:00:00Z"},  // and the first
    };
    for (const Utc &u : utc) EXPECT_EQ(formatUtc(u.seconds), u.iso) << u.seconds;
    EXPECT_EQ(formatOffset(4), "+02:00");
    EXPECT_EQ(formatOffset(-7), "-03:30");
}

// The station most tests start from. It comes back by value, so a test may change its own copy
// without touching the others.
StationSnapshot radioKat() {
    StationSnapshot s;
    s.frequencyKHz = 99500;
    s.hasRds = true;
    s.pi = 0x5A34;
    s.ps = "RADIOKAT";
    s.radioText = "Jetzt: Die Kater";
    s.pty = 11;
    s.details.ptyName = "Rock Music";
    s.tp = true;
    s.ta = true;
    s.music = true;
    // The first of the DI flags is the one that JSON names "stereo".
    s.di[0] = 1;
    // Bit 2 * type stands for version A of a group and the next bit for version B, so bit 8 is 4A
    // and bit 16 is 8A.
    s.groupTypes = 1u << 8 | 1u << 16;  // 4A, 8A
    s.hasClock = true;
    s.clockTime = "2024-03-10T13:34:00+01:00";
    return s;
}

TEST(Output, StationJsonCarriesTheRdsFields) {
    // The braces pair the signal strength with the snapshot; the strength is not part of the
    // snapshot itself.
    const auto j = nlohmann::json::parse(stationJson({72, radioKat()}));
    // The frequency is a number in kHz, while the PI below is a string of hexadecimal digits.
    EXPECT_EQ(j["freq_khz"], 99500);
    EXPECT_EQ(j["signal"], 72);
    EXPECT_EQ(j["pi"], "0x5A34");
    EXPECT_EQ(j["ps"], "RADIOKAT");
    EXPECT_EQ(j["rt"], "Jetzt: Die Kater");
    EXPECT_EQ(j["pty"], 11);
    EXPECT_EQ(j["pty_name"], "Rock Music");
    EXPECT_FALSE(j.contains("prog_type"));  // one name, pty_name
    EXPECT_EQ(j["tp"], true);
    EXPECT_EQ(j["ta"], true);
    EXPECT_EQ(j["traffic"], "announcement");
    EXPECT_EQ(j["rt_partial"], false);
    EXPECT_EQ(j["ms"], "music");
    EXPECT_EQ(j["di"]["stereo"], true);
    EXPECT_EQ(j["groups"], nlohmann::json::array({"4A", "8A"}));
    EXPECT_EQ(j["clock_time"], "2024-03-10T13:34:00+01:00");

    // A station without RDS says so with "rds" false and leaves the PI out, instead of giving it
    // as 0x0000.
    StationSnapshot none;
    none.frequencyKHz = 90100;
    const auto k = nlohmann::json::parse(stationJson({47, none}));
    EXPECT_EQ(k["rds"], false);
    EXPECT_FALSE(k.contains("pi"));
}

TEST(Output, EventJsonIsOneLine) {
    const std::string line = eventJson("ps", 1.5, radioKat());
    // A line break inside the object would split one event over two lines for a reader that takes
    // a line at a time.
    EXPECT_EQ(line.find('\n'), std::string::npos);
    const auto j = nlohmann::json::parse(line);
    EXPECT_EQ(j["event"], "ps");
    EXPECT_EQ(j["time"], 1.5);
    // No strength was passed to eventJson, so the key must be absent and not zero.
    EXPECT_FALSE(j.contains("signal"));

    StationSnapshot tuned;
    tuned.frequencyKHz = 99500;
    // The optional fourth argument is the signal strength, which the event of tuning carries
    // before any RDS has been heard.
    const auto t = nlohmann::json::parse(eventJson("tuned", 0.0, tuned, 72u));
    EXPECT_EQ(t["signal"], 72);
    EXPECT_EQ(t["freq_khz"], 99500);
    EXPECT_FALSE(t.contains("pi"));
}

// TP and TA read together: TP off with TA on is EON information, not an announcement.
TEST(Traffic, FlagsReadTogether) {
    struct Case {
        bool tp, ta;
        Traffic traffic;
        // Three wordings of the same reading: the cell of the station table, the value of
        // "traffic" in JSON, and the sentence for people.
        const char *column, *name, *text;
    } cases[] = {
        {false, false, Traffic::None, "--/--", "none", "no TP"},
        {true, false, Traffic::Programme, "TP/--", "tp", "TP: traffic programme"},
        {true, true, Traffic::Announcement, "TP/TA", "announcement",
         "TP, TA: traffic announcement now"},
        {false, true, Traffic::OtherStation, "EON", "eon",
         "no TP, TA: EON, carries another station's traffic announcements"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(trafficOf(c.tp, c.ta), c.traffic);
        EXPECT_STREQ(trafficColumn(c.traffic), c.column);
        EXPECT_STREQ(trafficName(c.traffic), c.name);
        EXPECT_STREQ(trafficText(c.traffic), c.text);

        StationSnapshot s = radioKat();
        s.tp = c.tp;
        s.ta = c.ta;
        const auto j = nlohmann::json::parse(stationJson({72, s}));
        EXPECT_EQ(j["traffic"], c.name);
        EXPECT_EQ(j["tp"], c.tp);  // the flags stay as sent
        EXPECT_EQ(j["ta"], c.ta);
        const std::string table = formatStationTable({{72, s}});
        // The spaces on both sides make sure that the text fills a cell of its own and is not part
        // of a longer word.
        EXPECT_NE(table.find(std::string(" ") + c.column + " "), std::string::npos) << table;
    }
}

TEST(Output, PartialRadiotextIsMarked) {
    StationSnapshot s = radioKat();
    s.radioText = "Radio Ka";
    s.radioTextPartial = true;
    // The mark is added when the text is shown and is not stored in it, so JSON can give the text
    // and the flag separately.
    EXPECT_EQ(radioTextShown(s), "Radio Ka (partial)");
    const std::string table = formatStationTable({{72, s}});
    // The line break in the search ties the mark to the end of the row, as radiotext is the last
    // column.
    EXPECT_NE(table.find(" Radio Ka (partial)\n"), std::string::npos) << table;
    const auto j = nlohmann::json::parse(stationJson({72, s}));
    EXPECT_EQ(j["rt"], "Radio Ka");  // the text itself, unmarked
    EXPECT_EQ(j["rt_partial"], true);

    s.radioTextPartial = false;
    EXPECT_EQ(radioTextShown(s), "Radio Ka");
}

TEST(Output, SummaryCountsStations) {
    // Zero takes the plural; the singular is for exactly one.
    EXPECT_EQ(stationCount(0), "0 stations");
    EXPECT_EQ(stationCount(1), "1 station");
    EXPECT_EQ(stationCount(10), "10 stations");
}

TEST(Output, TableHasAHeadingAndALinePerStation) {
    StationSnapshot none;
    none.frequencyKHz = 90100;
    const std::string table = formatStationTable({{72, radioKat()}, {47, none}});
    // One heading and two stations, with a line break after the last row too.
    EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 3);
    // The MHz column is 8 characters wide, the signal 7 and the PI 7, each counting the space that
    // follows; changing a width breaks this search.
    EXPECT_NE(table.find("99.5    72     0x5A34 RADIOKAT 11 Rock Music"), std::string::npos)
        << table;
    EXPECT_NE(table.find("TP/TA"), std::string::npos);
    // Without RDS a dash stands in the PI column and "(no RDS)" where the name would be.
    EXPECT_NE(table.find("90.1    47     -      (no RDS)"), std::string::npos) << table;
}

// ČRo Vltava as its RDS Spy report gives it, with an RT+ pair and a language added.
StationDetails vltavaDetails() {
    StationDetails d;
    d.ptyName = "Serious Classics";
    d.ptyn = "Klasika";
    d.afKHz = {90400, 96100, 99200, 102700, 105900};
    d.afComplete = true;
    d.country = Country{0xE2, "CZ", "Czechia"};
    d.language = "Czech";
    OtherNetwork zurnal;
    zurnal.pi = 0x232F;
    zurnal.ps = "R-ZURNAL";
    zurnal.pty = 3;
    zurnal.tp = true;
    zurnal.ta = false;
    zurnal.afKHz = {91200};
    // The second network is known by its PI alone: its name is empty and its PTY and TA have no
    // value, which tests that such fields are left out. TP is a plain flag here and so is still
    // reported as false.
    d.otherNetworks = {zurnal, OtherNetwork{0x2E2F, "", std::nullopt, false, std::nullopt, {}, {}}};
    d.rtPlus = RtPlus{"Jak vn\u00edmat les", "Dvo\u0159\u00e1k", true};
    // More digits than either form shows, so that rounding is tested: JSON gives 0.0123 and the
    // text for people 1.2%.
    d.blockErrorRate = 0.012345;
    d.clockUtc = "2020-08-21T15:29:00Z";
    d.clockOffset = "+02:00";
    d.afMethod = 'A';
    return d;
}

TEST(Output, FullDecoderFieldsHaveStableNames) {
    StationSnapshot s = radioKat();
    s.details = vltavaDetails();
    const auto j = nlohmann::json::parse(stationJson({60, s}));
    // The snapshot does not set the rbds flag, so its default must select the RDS table of
    // programme types.
    EXPECT_EQ(j["pty_table"], "rds");
    EXPECT_EQ(j["pty_name"], "Serious Classics");
    EXPECT_EQ(j["ptyn"], "Klasika");
    EXPECT_EQ(j["af"], nlohmann::json::array({90400, 96100, 99200, 102700, 105900}));
    EXPECT_EQ(j["af_complete"], true);
    EXPECT_EQ(j["af_method"], "A");
    EXPECT_EQ(j["country"],
              nlohmann::json::parse(R"({"ecc": "E2", "iso": "CZ", "name": "Czechia"})"));
    EXPECT_EQ(j["language"], "Czech");
    EXPECT_FALSE(j.contains("call_letters"));
    // Compared as parsed values and not as text. The list keeps the order of the networks, and the
    // lists "af" and "mapped" are present even when empty.
    EXPECT_EQ(j["other_networks"],
              nlohmann::json::parse(R"([{"pi": "0x232F", "ps": "R-ZURNAL", "pty": 3, "tp": true,
                                        "ta": false, "af": [91200], "mapped": []},
                                       {"pi": "0x2E2F", "tp": false, "af": [], "mapped": []}])"));
    EXPECT_EQ(j["rt_plus"]["title"], "Jak vn\u00edmat les");  // UTF-8 as it is
    EXPECT_EQ(j["rt_plus"]["artist"], "Dvo\u0159\u00e1k");
    EXPECT_EQ(j["rt_plus"]["running"], true);
    EXPECT_EQ(j["block_error_rate"], 0.0123);
    EXPECT_EQ(j["clock_utc"], "2020-08-21T15:29:00Z");
    EXPECT_EQ(j["clock_offset"], "+02:00");

    // Nothing sent: the lists are empty, the values left out.
    StationSnapshot bare = radioKat();
    bare.details.rbds = true;
    bare.details.callLetters = "KUFX";
    // Just the extended country code is known. The empty ISO code and name must not turn up as
    // empty strings in the object.
    bare.details.country = Country{0xA5, "", ""};
    // Built through eventJson this time, so the event objects are held to the same field names as
    // those of stations.
    const auto k = nlohmann::json::parse(eventJson("pi", 0.5, bare));
    EXPECT_EQ(k["pty_table"], "rbds");
    EXPECT_EQ(k["call_letters"], "KUFX");
    EXPECT_EQ(k["af"], nlohmann::json::array());
    EXPECT_EQ(k["af_complete"], false);
    EXPECT_EQ(k["other_networks"], nlohmann::json::array());
    EXPECT_EQ(k["country"], nlohmann::json::parse(R"({"ecc": "A5"})"));
    for (const char *absent :
         {"ps_unicode", "rt_unicode", "prog_type", "ptyn", "af_method", "language", "rt_plus",
          "block_error_rate", "clock_utc", "clock_offset"})
        EXPECT_FALSE(k.contains(absent)) << absent;
}

TEST(Output, FullDecoderDataForPeople) {
    const StationDetails d = vltavaDetails();
    EXPECT_EQ(frequencyList(d.afKHz), "90.4 96.1 99.2 102.7 105.9");
    EXPECT_EQ(countryShown(d), "E2 CZ Czechia, language Czech");
    EXPECT_EQ(rtPlusShown(d), "title Jak vn\u00edmat les, artist Dvo\u0159\u00e1k");
    EXPECT_EQ(afShown(d), "90.4 96.1 99.2 102.7 105.9");
    // The second argument is the tuned frequency in kHz. Neither network has mapped frequencies,
    // so it adds nothing here; a network without a name is shown by its PI alone.
    EXPECT_EQ(otherNetworksShown(d, 95000), "0x232F R-ZURNAL, 0x2E2F");
    EXPECT_EQ(errorRateShown(d), "1.2% of blocks");

    StationDetails none;
    for (const std::string &shown :
         {frequencyList(none.afKHz), afShown(none), countryShown(none), rtPlusShown(none),
          otherNetworksShown(none, 95000), errorRateShown(none)})
        EXPECT_EQ(shown, "");
    // An RT+ value that is present but holds no title or artist differs from none at all: the
    // first reads "announced", the second is empty.
    none.rtPlus = RtPlus{};
    EXPECT_EQ(rtPlusShown(none), "announced");
}

// BR-KLASSIK as its capture gives it at 87.6 MHz (DE_D314, RDS Surveyor log): the name and the
// umlaut of its radiotext through the RDS character table, a method-B AF list still being
// collected, BAYERN 3 told of in 14A with the frequencies mapped from 87.6 MHz.
StationSnapshot brKlassik() {
    StationSnapshot s;
    s.frequencyKHz = 87600;
    s.hasRds = true;
    s.pi = 0xD314;
    s.ps = "BR-KLASS";
    s.radioText = "BR-KLASSIK - Zeit f\u00fcr Musik";
    s.pty = 14;
    s.tp = false;
    // TA on with TP off, set just above, is the pair that must read as "eon" and not as an
    // announcement.
    s.ta = true;
    s.music = true;
    // 0A 2A 3A 4A 6A 8A 12A 14A
    for (int type : {0, 2, 3, 4, 6, 8, 12, 14}) s.groupTypes |= 1u << (type * 2);
    StationDetails &d = s.details;
    d.ptyName = "Serious Classics";
    d.afKHz = {102900, 97700, 87600, 97000, 88300, 92200};
    d.afMethod = 'B';
    OtherNetwork bayern3{0xD313, "BAYERN 3", 10, true, false, {}, {}};
    // Each pair is the tuned frequency and then the other network's frequency, in kHz. 87600 comes
    // twice, so one tuned frequency can lead to two others.
    bayern3.mapped = {{97900, 99700}, {87600, 99400}, {89000, 97600}, {87600, 97900}};
    d.otherNetworks = {bayern3, OtherNetwork{0xD315, "B5 akt", 1, false, false, {}, {}}};
    return s;
}

TEST(Output, OneValuePerFactFromTheFullView) {
    const StationSnapshot s = brKlassik();
    const auto j = nlohmann::json::parse(stationJson({60, s}));
    EXPECT_EQ(j["ps"], "BR-KLASS");
    EXPECT_EQ(j["rt"], "BR-KLASSIK - Zeit f\u00fcr Musik");  // UTF-8, the RDS table's 0x99
    EXPECT_EQ(j["pty"], 14);
    EXPECT_EQ(j["pty_name"], "Serious Classics");
    EXPECT_EQ(j["traffic"], "eon");
    for (const char *gone : {"ps_unicode", "rt_unicode", "prog_type"})
        EXPECT_FALSE(j.contains(gone)) << gone;
    EXPECT_EQ(j["groups"],
              nlohmann::json::array({"0A", "2A", "3A", "4A", "6A", "8A", "12A", "14A"}));
    // The order is the one in which the list was filled, not sorted by frequency.
    EXPECT_EQ(j["af"], nlohmann::json::array({102900, 97700, 87600, 97000, 88300, 92200}));
    EXPECT_EQ(j["af_complete"], false);
    EXPECT_EQ(j["af_method"], "B");
    EXPECT_EQ(j["other_networks"][0]["mapped"],
              nlohmann::json::parse(R"([{"tuned_khz": 97900, "other_khz": 99700},
                                        {"tuned_khz": 87600, "other_khz": 99400},
                                        {"tuned_khz": 89000, "other_khz": 97600},
                                        {"tuned_khz": 87600, "other_khz": 97900}])"));

    // People see the same values.
    const std::string table = formatStationTable({{60, s}});
    EXPECT_NE(table.find("87.6    60     0xD314 BR-KLASS 14 Serious Classics   EON   BR-KLASSIK - "
                         "Zeit f\u00fcr Musik\n"),
              std::string::npos)
        << table;
    // The snapshot does not set afComplete, so the list must be marked as unfinished; the complete
    // list of the other station has no such mark.
    EXPECT_EQ(afShown(s.details), "102.9 97.7 87.6 97.0 88.3 92.2 (incomplete)");
    // Of the four mapped pairs, the two for 87.6 MHz apply to this station, which leaves 99.4 and
    // 97.9.
    EXPECT_EQ(otherNetworksShown(s.details, s.frequencyKHz),
              "0xD313 BAYERN 3 (mapped 99.4 97.9), 0xD315 B5 akt");
    // No pair is mapped from 102.3 MHz, so the brackets are dropped and not shown empty.
    EXPECT_EQ(otherNetworksShown(s.details, 102300), "0xD313 BAYERN 3, 0xD315 B5 akt");
}

// KUFX sends eight group types (its capture's table); every one is listed, in code order.
TEST(Output, GroupsListEveryTypeAndVersionSeen) {
    struct Case {
        // Bit 2 * type + 1 is version B: bit 31 is 15B, while bit 28 is 14A. The output follows
        // the bits from low to high, however the mask was put together. Bit 31 is also why the
        // constants are unsigned.
        uint32_t groupTypes;
        const char *shown;
    } cases[] = {
        {0, ""},
        {1u << 0 | 1u << 2 | 1u << 4 | 1u << 6 | 1u << 8 | 1u << 16 | 1u << 22 | 1u << 26,
         "0A 1A 2A 3A 4A 8A 11A 13A"},
        {1u << 1 | 1u << 5, "0B 2B"},  // a version B station
        {1u << 31 | 1u << 28, "14A 15B"},
    };
    for (const Case &c : cases) {
        StationSnapshot s = brKlassik();
        s.groupTypes = c.groupTypes;
        EXPECT_EQ(groupsSeen(s), c.shown);
        const auto j = nlohmann::json::parse(stationJson({60, s}));
        // The JSON list is joined with spaces so that it can be held against the text for people;
        // an empty mask must give an empty list.
        std::string listed;
        for (const auto &g : j["groups"])
            listed += (listed.empty() ? "" : " ") + g.get<std::string>();
        EXPECT_EQ(listed, c.shown);
    }
}

// What a station has not sent yet is not made up: null in JSON, "-" for people.
TEST(Output, FlagsNotSentYetAreUnknown) {
    StationSnapshot s;
    s.frequencyKHz = 95000;
    s.hasRds = true;  // a PI, nothing else yet
    s.pi = 0x2205;
    const auto j = nlohmann::json::parse(stationJson({60, s}));
    EXPECT_EQ(j["rds"], true);
    // These keys are present with the value null, so a reader can tell "not known yet" from false
    // or zero. The PTY name below is left out altogether, and the name of the station is an empty
    // string.
    for (const char *unknown : {"pty", "tp", "ta", "traffic", "ms"})
        EXPECT_TRUE(j[unknown].is_null()) << unknown << " " << j.dump();
    EXPECT_FALSE(j.contains("pty_name"));
    EXPECT_EQ(j["ps"], "");
    // The first dash fills the eight characters of the name column and the second the two of the
    // programme type, so the columns after them stay in line.
    EXPECT_NE(formatStationTable({{60, s}}).find("95.0    60     0x2205 -        -  "),
              std::string::npos)
        << formatStationTable({{60, s}});
    s.tp = true;  // TA still unknown: no reading of the pair
    EXPECT_TRUE(nlohmann::json::parse(stationJson({60, s}))["traffic"].is_null());
}

// Sixteen networks, each with a name of multi-byte characters: the eon line of listen holds
// them all, whole, and so does a table row with a long radiotext in UTF-8.
TEST(Output, LongStationTextIsNeverCut) {
    StationDetails d;
    for (uint32_t i = 0; i < 16; ++i) {
        OtherNetwork on;
        on.pi = 0xD300 + i;
        on.ps = "M\u00dcNCHEN\u00e4";
        // The last network, i = 15, is mapped to 88000 + 1500 = 89500 kHz, the 89.5 looked for
        // below at the end of the line.
        on.mapped.push_back({99500, 88000 + 100 * i});
        d.otherNetworks.push_back(on);
    }
    const std::string networks = otherNetworksShown(d, 99500);
    // Makes sure that the sample is long enough to matter: each network takes 31 bytes and the
    // separators two, 16 * 31 + 15 * 2 = 526, more than a buffer of 512 would hold.
    ASSERT_GT(networks.size(), 511u);
    const std::string line = eventLine("eon", 12.3, networks);
    // The time is padded to six characters and the event's name to ten; the networks must follow
    // without losing a byte.
    EXPECT_EQ(line, "[  12.3s] eon       " + networks);
    EXPECT_NE(line.find("0xD30F M\u00dcNCHEN\u00e4 (mapped 89.5)"), std::string::npos);

    StationSnapshot s;
    s.frequencyKHz = 99500;
    s.hasRds = true;
    s.ps = "\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4";
    s.radioText = std::string();
    for (int i = 0; i < 64; ++i) s.radioText += "\u20ac";  // three bytes each
    const std::string table = formatStationTable({{60, s}});
    // Drops the heading, so that the positions below count from the start of the station's row.
    const std::string row = table.substr(table.find('\n') + 1);
    // Sizes here are in bytes, 64 * 3 = 192 for the text, and the one byte more is the line break.
    // A cut inside a character would show here too.
    EXPECT_EQ(row.substr(row.size() - s.radioText.size() - 1), s.radioText + "\n");
    // The columns before the name are plain ASCII, 8 + 7 + 7 = 22 bytes. The name has 8 characters
    // but 16 bytes, so it fills its column exactly and one space must follow.
    EXPECT_EQ(row.find(s.ps + " "), 22u);  // after MHz, signal and PI, padded by characters
}

}  // namespace
}  // namespace fmradio
