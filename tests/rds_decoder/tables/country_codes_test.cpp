/*
 * Holds countryCode, countryName and languageName to reference tables and to what real stations
 * send. The table tests also try inputs that the tables leave out and expect empty text for them.
 * For the captures, the 1A groups are reduced to country cells and language codes, and the value
 * that mostCommon picks is looked up and compared with the station's expected entry. Tests skip
 * when their reference table, or every capture they use, is absent.
 */
#include "country_codes.hpp"

#include <gtest/gtest.h>

#include <bit_field.hpp>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "reference_files.hpp"

namespace rdstest {
namespace {

using tavrin::bitField;
using tavrin::rds::countryCode;
using tavrin::rds::countryName;
using tavrin::rds::languageName;

// Labels a cell in failure messages, the ECC as two hex digits and the nibble after a slash: 0xE0
// and 5 give "E0/5".
std::string cellName(int ecc, int nibble) {
    char text[16];
    std::snprintf(text, sizeof text, "%02X/%X", ecc, nibble);
    return text;
}

// Every listed cell gives its country; every cell the reference does not list is unallocated,
// nibble 0 included, and gives nothing.
TEST(CountryCode, GivesEveryCellOfTheReferenceTableAndNothingElse) {
    const std::optional<TsvTable> table = readReferenceTable("ecc-countries.tsv");
    if (!table) GTEST_SKIP() << "no " << referencePath("ecc-countries.tsv");
    const size_t eccColumn = table->column("ecc");
    const size_t nibbleColumn = table->column("pi_nibble");
    const size_t isoColumn = table->column("iso");
    const size_t countryColumn = table->column("country");
    // Points into table->rows instead of copying them, so the table must stay alive and unchanged
    // while the map is in use.
    std::map<std::pair<int, int>, const std::vector<std::string> *> cells;
    for (const std::vector<std::string> &row : table->rows) {
        const auto ecc = static_cast<int>(parseHex(row[eccColumn]));
        const auto nibble = static_cast<int>(parseHex(row[nibbleColumn]));
        // emplace refuses a key that is already there, so a repeated cell is reported instead of
        // one row silently hiding the other.
        EXPECT_TRUE(cells.emplace(std::pair{ecc, nibble}, &row).second)
            << "cell " << cellName(ecc, nibble) << " listed twice";
    }
    // Guards the other half of the test: a row lost in reading would otherwise turn its cell into
    // one that is expected to be empty.
    EXPECT_EQ(cells.size(), 244u);

    for (int ecc = 0; ecc <= 0xFF; ++ecc) {
        // Goes one past the largest 4-bit value, so that a nibble of 0x10, which no PI can hold,
        // is shown to give nothing as well.
        for (int nibble = 0; nibble <= 0x10; ++nibble) {
            const auto e = static_cast<uint8_t>(ecc);
            const auto n = static_cast<uint8_t>(nibble);
            const auto cell = cells.find({ecc, nibble});
            if (cell == cells.end()) {
                EXPECT_EQ(countryCode(e, n), "") << "cell " << cellName(ecc, nibble);
                EXPECT_EQ(countryName(e, n), "") << "cell " << cellName(ecc, nibble);
                continue;
            }
            const std::vector<std::string> &row = *cell->second;
            EXPECT_EQ(countryCode(e, n), row[isoColumn]) << "cell " << cellName(ecc, nibble);
            EXPECT_EQ(countryName(e, n), row[countryColumn]) << "cell " << cellName(ecc, nibble);
        }
    }
}

TEST(LanguageName, GivesEveryCodeOfTheReferenceTableAndNothingAbove0x7F) {
    const std::optional<TsvTable> table = readReferenceTable("lang-codes.tsv");
    if (!table) GTEST_SKIP() << "no " << referencePath("lang-codes.tsv");
    // One row for each code 0x00 to 0x7F; a shorter table would leave codes unchecked.
    ASSERT_EQ(table->rows.size(), 128u);
    const size_t codeColumn = table->column("code");
    const size_t languageColumn = table->column("language");
    for (const std::vector<std::string> &row : table->rows) {
        const uint32_t code = parseHex(row[codeColumn]);
        EXPECT_EQ(languageName(static_cast<uint8_t>(code)), row[languageColumn])
            << "code " << row[codeColumn];
    }
    // The counter is an int because a uint8_t would wrap from 0xFF to 0 and the loop would never
    // end.
    for (int code = 0x80; code <= 0xFF; ++code)
        EXPECT_TRUE(languageName(static_cast<uint8_t>(code)).empty()) << "code " << code;
}

// Group 1A: the variant in block C bits 14..12; variant 0 carries the ECC, variant 3 the
// language code, both in bits 7..0.
constexpr int32_t kGroup1A = 2;
constexpr int32_t kEccVariant = 0;
constexpr int32_t kLanguageVariant = 3;

// Empty iso and name state that the station's cell must give no country, which is different from
// leaving the station out.
struct StationCountry {
    const char *capture;
    const char *iso;   // what the ECC and the PI's nibble name together
    const char *name;  // the same cell's name
};

// Stations that send their ECC. RTL 102.5 sends ECC E5, which names no country with its
// Italian nibble 5 (Italy is E0/5): no country rather than a wrong one.
const StationCountry kStationCountries[] = {
    {"AT_A959_", "AT", "Austria"},
    {"AU_3101_", "AU", "Australia - Victoria"},
    {"CZ_2205_", "CZ", "Czechia"},
    {"FI_6403_", "FI", "Finland"},
    {"IT_5218_", "", ""},
    {"NL_8201_", "NL", "Netherlands"},
    {"PL_3ABC_", "PL", "Poland"},
    {"SE_EC02_", "SE", "Sweden"},
    {"UK_C202_", "GB", "United Kingdom"},
    {"US_4569_", "US", "United States (also Puerto Rico, US Virgin Islands)"},
};

// An ECC is shared by several countries and the PI's first nibble picks one of them, so both are
// kept together from the same group and ranked as one pair.
struct Group1AValues {
    std::vector<std::pair<uint8_t, uint8_t>> eccs;  // ECC, PI country nibble
    std::vector<uint8_t> languages;
};

Group1AValues group1AValues(const rdslog::GroupLog &log) {
    Group1AValues values;
    for (const rdslog::LoggedGroup &g : log.groups) {
        if (!g.complete() || bitField(g.blocks[1], 11, 5) != kGroup1A) continue;
        // A block C of 0x3016 gives variant 3 and low byte 0x16, a language code. Groups with
        // other variants than the two below add nothing.
        const int32_t variant = bitField(g.blocks[2], 12, 3);
        const auto low = static_cast<uint8_t>(bitField(g.blocks[2], 0, 8));
        if (variant == kEccVariant)
            values.eccs.emplace_back(low, static_cast<uint8_t>(bitField(g.blocks[0], 12, 4)));
        if (variant == kLanguageVariant) values.languages.push_back(low);
    }
    return values;
}

TEST(CountryCode, NamesTheCountriesOfRealStations) {
    int read = 0;
    for (const StationCountry &s : kStationCountries) {
        const std::optional<rdslog::GroupLog> log = readCapture(s.capture);
        if (!log) continue;
        ++read;
        const auto cell = mostCommon(group1AValues(*log).eccs);
        // Fatal because the cell is dereferenced below. A missing capture is merely passed over,
        // but a capture without any ECC is a failure.
        ASSERT_TRUE(cell.has_value()) << s.capture << ": no ECC received";
        EXPECT_EQ(countryCode(cell->first, cell->second), s.iso) << s.capture;
        EXPECT_EQ(countryName(cell->first, cell->second), s.name) << s.capture;
    }
    if (read == 0) GTEST_SKIP() << "no captures in " << FM_CAPTURE_DIR;
}

// Stations that announce their language. China Radio International's Polish service on a
// pirate relay announces Chinese; RTL 102.5 sends code 0x16 and gets what the table says.
TEST(LanguageName, NamesTheLanguagesOfRealStations) {
    const struct {
        const char *capture;
        const char *language;
    } stations[] = {
        {"AT_A959_", "German"},  {"CZ_2205_", "Unknown/not applicable"},
        {"FI_6403_", "Finnish"}, {"IT_5218_", "Lappish"},
        {"NL_8201_", "Dutch"},   {"PL_3ABC_", "Chinese"},
        {"SE_EC02_", "Swedish"},
    };
    int read = 0;
    for (const auto &s : stations) {
        const std::optional<rdslog::GroupLog> log = readCapture(s.capture);
        if (!log) continue;
        ++read;
        // The optional keeps "no language code received" apart from a received code of 0.
        const std::optional<uint8_t> code = mostCommon(group1AValues(*log).languages);
        ASSERT_TRUE(code.has_value()) << s.capture << ": no language code received";
        EXPECT_EQ(languageName(*code), s.language) << s.capture;
    }
    if (read == 0) GTEST_SKIP() << "no captures in " << FM_CAPTURE_DIR;
}

}  // namespace
}  // namespace rdstest
