/*
 * Turns broadcast code numbers into static text: an ECC with a PI country nibble into a country's
 * code or name, and a language code into a language name. Both country lookups go through one
 * binary search over a constant cell table, so they agree on which cells exist; a miss comes back
 * as a null cell and leaves as an empty view. The language lookup is a plain index into an array
 * whose position is the code. Compile-time checks hold the order of the first table and the length
 * of the second, on which the lookups rely. Nothing is written at run time, so no call order
 * matters.
 */
#include "country_codes.hpp"

#include <algorithm>
#include <iterator>

namespace tavrin::rds {
namespace {

// One allocated combination of ECC and country nibble. A combination without a country has no cell
// at all, rather than a cell with empty text, so the table has gaps that the search must
// recognise.
struct CountryCell {
    // The high part of the sort key: all cells of one ECC stand together, in rising nibble order.
    uint8_t ecc;
    // The low part of the sort key, 1 to 0xF in the cells below. It is the top four bits of the
    // PI, so a PI of 0x2301 gives 2.
    uint8_t nibble;
    // Not unique, so it cannot serve as a key back to a cell: "DE" stands at both E0/1 and E0/D,
    // and "CN" at F0/C, F3/8 and F4/9.
    std::string_view iso;
    // Can be finer than the code beside it: D0/6 and D3/4 both carry "AO", but the second is named
    // "Angola - Cabinda".
    std::string_view name;
};

// Packs the pair into one number whose order is by ECC first and nibble second, so that a single
// comparison serves the sort check, the search and the final match. ECC 0xE2 with nibble 2 gives
// 0xE22. The nibble must fit in four bits: 0x12 would spill into the ECC part, and 0xE0 with 0x12
// would give 0xE12, which is the key of E1/2, Cyprus. The function does not check this; findCell()
// does so before it calls.
constexpr uint32_t cellKey(uint8_t ecc, uint8_t nibble) {
    return (uint32_t{ecc} << 4) | nibble;
}

// EN 50067 Table D.1 and Annex N, with the later allocations (ME, XK, ER) and the cells that
// one source alone gives (E5/3, D4/A, A4/F, F3/8, F4/9, F4/B). Where the standard contradicts
// itself, the Canary Islands are Spain's E2/E and A5/F is Mexico. Sorted by ECC and nibble.
constexpr CountryCell kCells[] = {
    {0xA0, 0x1, "US", "United States (also Puerto Rico, US Virgin Islands)"},
    {0xA0, 0x2, "US", "United States (also Puerto Rico, US Virgin Islands)"},
    {0xA0, 0x3, "US", "United States (also Puerto Rico, US Virgin Islands)"},
    {0xA0, 0x4, "US", "United States (also Puerto Rico, US Virgin Islands)"},
    {0xA0, 0x5, "US", "United States (also Puerto Rico, US Virgin Islands)"},
    {0xA0, 0x6, "US", "United States (also Puerto Rico, US Virgin Islands)"},
    {0xA0, 0x7, "US", "United States (also Puerto Rico, US Virgin Islands)"},
    {0xA0, 0x8, "US", "United States (also Puerto Rico, US Virgin Islands)"},
    {0xA0, 0x9, "US", "United States (also Puerto Rico, US Virgin Islands)"},
    {0xA0, 0xA, "US", "United States (also Puerto Rico, US Virgin Islands)"},
    {0xA0, 0xB, "US", "United States (also Puerto Rico, US Virgin Islands)"},
    {0xA0, 0xD, "US", "United States (also Puerto Rico, US Virgin Islands)"},
    {0xA0, 0xE, "US", "United States (also Puerto Rico, US Virgin Islands)"},
    {0xA1, 0xB, "CA", "Canada"},
    {0xA1, 0xC, "CA", "Canada"},
    {0xA1, 0xD, "CA", "Canada"},
    {0xA1, 0xE, "CA", "Canada"},
    {0xA1, 0xF, "GL", "Greenland"},
    {0xA2, 0x1, "AI", "Anguilla"},
    {0xA2, 0x2, "AG", "Antigua and Barbuda"},
    {0xA2, 0x3, "EC", "Ecuador"},
    {0xA2, 0x4, "FK", "Falkland Islands"},
    {0xA2, 0x5, "BB", "Barbados"},
    {0xA2, 0x6, "BZ", "Belize"},
    {0xA2, 0x7, "KY", "Cayman Islands"},
    {0xA2, 0x8, "CR", "Costa Rica"},
    {0xA2, 0x9, "CU", "Cuba"},
    {0xA2, 0xA, "AR", "Argentina"},
    {0xA2, 0xB, "BR", "Brazil"},
    {0xA2, 0xC, "BM", "Bermuda"},
    {0xA2, 0xD, "AN", "Netherlands Antilles"},
    {0xA2, 0xE, "GP", "Guadeloupe"},
    {0xA2, 0xF, "BS", "Bahamas"},
    {0xA3, 0x1, "BO", "Bolivia"},
    {0xA3, 0x2, "CO", "Colombia"},
    {0xA3, 0x3, "JM", "Jamaica"},
    {0xA3, 0x4, "MQ", "Martinique"},
    {0xA3, 0x5, "GF", "French Guiana"},
    {0xA3, 0x6, "PY", "Paraguay"},
    {0xA3, 0x7, "NI", "Nicaragua"},
    {0xA3, 0x9, "PA", "Panama"},
    {0xA3, 0xA, "DM", "Dominica"},
    {0xA3, 0xB, "DO", "Dominican Republic"},
    {0xA3, 0xC, "CL", "Chile"},
    {0xA3, 0xD, "GD", "Grenada"},
    {0xA3, 0xE, "TC", "Turks and Caicos Islands"},
    {0xA3, 0xF, "GY", "Guyana"},
    {0xA4, 0x1, "GT", "Guatemala"},
    {0xA4, 0x2, "HN", "Honduras"},
    {0xA4, 0x3, "AW", "Aruba"},
    {0xA4, 0x5, "MS", "Montserrat"},
    {0xA4, 0x6, "TT", "Trinidad and Tobago"},
    {0xA4, 0x7, "PE", "Peru"},
    {0xA4, 0x8, "SR", "Suriname"},
    {0xA4, 0x9, "UY", "Uruguay"},
    {0xA4, 0xA, "KN", "Saint Kitts and Nevis"},
    {0xA4, 0xB, "LC", "Saint Lucia"},
    {0xA4, 0xC, "SV", "El Salvador"},
    {0xA4, 0xD, "HT", "Haiti"},
    {0xA4, 0xE, "VE", "Venezuela"},
    {0xA4, 0xF, "VG", "British Virgin Islands"},
    {0xA5, 0xB, "MX", "Mexico"},
    {0xA5, 0xC, "VC", "Saint Vincent and the Grenadines"},
    {0xA5, 0xD, "MX", "Mexico"},
    {0xA5, 0xE, "MX", "Mexico"},
    {0xA5, 0xF, "MX", "Mexico"},
    {0xA6, 0xF, "PM", "Saint Pierre and Miquelon"},
    {0xD0, 0x1, "CM", "Cameroon"},
    {0xD0, 0x2, "CF", "Central African Republic"},
    {0xD0, 0x3, "DJ", "Djibouti"},
    {0xD0, 0x4, "MG", "Madagascar"},
    {0xD0, 0x5, "ML", "Mali"},
    {0xD0, 0x6, "AO", "Angola"},
    {0xD0, 0x7, "GQ", "Equatorial Guinea"},
    {0xD0, 0x8, "GA", "Gabon"},
    {0xD0, 0x9, "GN", "Guinea"},
    {0xD0, 0xA, "ZA", "South Africa"},
    {0xD0, 0xB, "BF", "Burkina Faso"},
    {0xD0, 0xC, "CG", "Congo (Republic)"},
    {0xD0, 0xD, "TG", "Togo"},
    {0xD0, 0xE, "BJ", "Benin"},
    {0xD0, 0xF, "MW", "Malawi"},
    {0xD1, 0x1, "NA", "Namibia"},
    {0xD1, 0x2, "LR", "Liberia"},
    {0xD1, 0x3, "GH", "Ghana"},
    {0xD1, 0x4, "MR", "Mauritania"},
    {0xD1, 0x5, "ST", "Sao Tome and Principe"},
    {0xD1, 0x6, "CV", "Cape Verde"},
    {0xD1, 0x7, "SN", "Senegal"},
    {0xD1, 0x8, "GM", "Gambia"},
    {0xD1, 0x9, "BI", "Burundi"},
    {0xD1, 0xA, "SH", "Ascension Island"},
    {0xD1, 0xB, "BW", "Botswana"},
    {0xD1, 0xC, "KM", "Comoros"},
    {0xD1, 0xD, "TZ", "Tanzania"},
    {0xD1, 0xE, "ET", "Ethiopia"},
    {0xD1, 0xF, "NG", "Nigeria"},
    {0xD2, 0x1, "SL", "Sierra Leone"},
    {0xD2, 0x2, "ZW", "Zimbabwe"},
    {0xD2, 0x3, "MZ", "Mozambique"},
    {0xD2, 0x4, "UG", "Uganda"},
    {0xD2, 0x5, "SZ", "Eswatini (Swaziland)"},
    {0xD2, 0x6, "KE", "Kenya"},
    {0xD2, 0x7, "SO", "Somalia"},
    {0xD2, 0x8, "NE", "Niger"},
    {0xD2, 0x9, "TD", "Chad"},
    {0xD2, 0xA, "GW", "Guinea-Bissau"},
    {0xD2, 0xB, "CD", "Congo (Democratic Republic)"},
    {0xD2, 0xC, "CI", "Cote d'Ivoire"},
    {0xD2, 0xD, "TZ", "Tanzania - Zanzibar"},
    {0xD2, 0xE, "ZM", "Zambia"},
    {0xD2, 0xF, "ER", "Eritrea"},
    {0xD3, 0x3, "EH", "Western Sahara"},
    {0xD3, 0x4, "AO", "Angola - Cabinda"},
    {0xD3, 0x5, "RW", "Rwanda"},
    {0xD3, 0x6, "LS", "Lesotho"},
    {0xD3, 0x8, "SC", "Seychelles"},
    {0xD3, 0xA, "MU", "Mauritius"},
    {0xD3, 0xC, "SD", "Sudan"},
    {0xD4, 0xA, "SS", "South Sudan"},
    {0xE0, 0x1, "DE", "Germany"},
    {0xE0, 0x2, "DZ", "Algeria"},
    {0xE0, 0x3, "AD", "Andorra"},
    {0xE0, 0x4, "IL", "Israel"},
    {0xE0, 0x5, "IT", "Italy"},
    {0xE0, 0x6, "BE", "Belgium"},
    {0xE0, 0x7, "RU", "Russian Federation"},
    {0xE0, 0x8, "PS", "Palestine"},
    {0xE0, 0x9, "AL", "Albania"},
    {0xE0, 0xA, "AT", "Austria"},
    {0xE0, 0xB, "HU", "Hungary"},
    {0xE0, 0xC, "MT", "Malta"},
    {0xE0, 0xD, "DE", "Germany"},
    {0xE0, 0xF, "EG", "Egypt"},
    {0xE1, 0x1, "GR", "Greece"},
    {0xE1, 0x2, "CY", "Cyprus"},
    {0xE1, 0x3, "SM", "San Marino"},
    {0xE1, 0x4, "CH", "Switzerland"},
    {0xE1, 0x5, "JO", "Jordan"},
    {0xE1, 0x6, "FI", "Finland"},
    {0xE1, 0x7, "LU", "Luxembourg"},
    {0xE1, 0x8, "BG", "Bulgaria"},
    {0xE1, 0x9, "DK", "Denmark (incl. Faroe Islands)"},
    {0xE1, 0xA, "GI", "Gibraltar"},
    {0xE1, 0xB, "IQ", "Iraq"},
    {0xE1, 0xC, "GB", "United Kingdom"},
    {0xE1, 0xD, "LY", "Libya"},
    {0xE1, 0xE, "RO", "Romania"},
    {0xE1, 0xF, "FR", "France"},
    {0xE2, 0x1, "MA", "Morocco"},
    {0xE2, 0x2, "CZ", "Czechia"},
    {0xE2, 0x3, "PL", "Poland"},
    {0xE2, 0x4, "VA", "Vatican City"},
    {0xE2, 0x5, "SK", "Slovakia"},
    {0xE2, 0x6, "SY", "Syria"},
    {0xE2, 0x7, "TN", "Tunisia"},
    {0xE2, 0x9, "LI", "Liechtenstein"},
    {0xE2, 0xA, "IS", "Iceland"},
    {0xE2, 0xB, "MC", "Monaco"},
    {0xE2, 0xC, "LT", "Lithuania"},
    {0xE2, 0xD, "RS", "Serbia"},
    {0xE2, 0xE, "ES", "Spain (incl. Canary Islands)"},
    {0xE2, 0xF, "NO", "Norway"},
    {0xE3, 0x1, "ME", "Montenegro"},
    {0xE3, 0x2, "IE", "Ireland"},
    {0xE3, 0x3, "TR", "Turkey"},
    {0xE3, 0x4, "MK", "North Macedonia"},
    {0xE3, 0x5, "TJ", "Tajikistan"},
    {0xE3, 0x8, "NL", "Netherlands"},
    {0xE3, 0x9, "LV", "Latvia"},
    {0xE3, 0xA, "LB", "Lebanon"},
    {0xE3, 0xB, "AZ", "Azerbaijan"},
    {0xE3, 0xC, "HR", "Croatia"},
    {0xE3, 0xD, "KZ", "Kazakhstan"},
    {0xE3, 0xE, "SE", "Sweden"},
    {0xE3, 0xF, "BY", "Belarus"},
    {0xE4, 0x1, "MD", "Moldova"},
    {0xE4, 0x2, "EE", "Estonia"},
    {0xE4, 0x3, "KG", "Kyrgyzstan"},
    {0xE4, 0x6, "UA", "Ukraine"},
    {0xE4, 0x7, "XK", "Kosovo"},
    {0xE4, 0x8, "PT", "Portugal (incl. Azores, Madeira)"},
    {0xE4, 0x9, "SI", "Slovenia"},
    {0xE4, 0xA, "AM", "Armenia"},
    {0xE4, 0xB, "UZ", "Uzbekistan"},
    {0xE4, 0xC, "GE", "Georgia"},
    {0xE4, 0xE, "TM", "Turkmenistan"},
    {0xE4, 0xF, "BA", "Bosnia and Herzegovina"},
    {0xE5, 0x3, "KG", "Kyrgyzstan"},
    {0xF0, 0x1, "AU", "Australia - Capital Territory"},
    {0xF0, 0x2, "AU", "Australia - New South Wales"},
    {0xF0, 0x3, "AU", "Australia - Victoria"},
    {0xF0, 0x4, "AU", "Australia - Queensland"},
    {0xF0, 0x5, "AU", "Australia - South Australia"},
    {0xF0, 0x6, "AU", "Australia - Western Australia"},
    {0xF0, 0x7, "AU", "Australia - Tasmania"},
    {0xF0, 0x8, "AU", "Australia - Northern Territory"},
    {0xF0, 0x9, "SA", "Saudi Arabia"},
    {0xF0, 0xA, "AF", "Afghanistan"},
    {0xF0, 0xB, "MM", "Myanmar"},
    {0xF0, 0xC, "CN", "China"},
    {0xF0, 0xD, "KP", "Korea (North)"},
    {0xF0, 0xE, "BH", "Bahrain"},
    {0xF0, 0xF, "MY", "Malaysia"},
    {0xF1, 0x1, "KI", "Kiribati"},
    {0xF1, 0x2, "BT", "Bhutan"},
    {0xF1, 0x3, "BD", "Bangladesh"},
    {0xF1, 0x4, "PK", "Pakistan"},
    {0xF1, 0x5, "FJ", "Fiji"},
    {0xF1, 0x6, "OM", "Oman"},
    {0xF1, 0x7, "NR", "Nauru"},
    {0xF1, 0x8, "IR", "Iran"},
    {0xF1, 0x9, "NZ", "New Zealand"},
    {0xF1, 0xA, "SB", "Solomon Islands"},
    {0xF1, 0xB, "BN", "Brunei Darussalam"},
    {0xF1, 0xC, "LK", "Sri Lanka"},
    {0xF1, 0xD, "TW", "Taiwan"},
    {0xF1, 0xE, "KR", "Korea (South)"},
    {0xF1, 0xF, "HK", "Hong Kong"},
    {0xF2, 0x1, "KW", "Kuwait"},
    {0xF2, 0x2, "QA", "Qatar"},
    {0xF2, 0x3, "KH", "Cambodia"},
    {0xF2, 0x4, "WS", "Samoa"},
    {0xF2, 0x5, "IN", "India"},
    {0xF2, 0x6, "MO", "Macao"},
    {0xF2, 0x7, "VN", "Vietnam"},
    {0xF2, 0x8, "PH", "Philippines"},
    {0xF2, 0x9, "JP", "Japan"},
    {0xF2, 0xA, "SG", "Singapore"},
    {0xF2, 0xB, "MV", "Maldives"},
    {0xF2, 0xC, "ID", "Indonesia"},
    {0xF2, 0xD, "AE", "United Arab Emirates"},
    {0xF2, 0xE, "NP", "Nepal"},
    {0xF2, 0xF, "VU", "Vanuatu"},
    {0xF3, 0x1, "LA", "Laos"},
    {0xF3, 0x2, "TH", "Thailand"},
    {0xF3, 0x3, "TO", "Tonga"},
    {0xF3, 0x8, "CN", "China"},
    {0xF3, 0x9, "PG", "Papua New Guinea"},
    {0xF3, 0xB, "YE", "Yemen"},
    {0xF3, 0xE, "FM", "Micronesia"},
    {0xF3, 0xF, "MN", "Mongolia"},
    {0xF4, 0x9, "CN", "China"},
    {0xF4, 0xB, "MH", "Marshall Islands"},
};

// Compares each cell with the one before it and is evaluated by the compiler in the assertion
// below, so it costs nothing at run time. Gaps between keys are fine, as from 0xE27 to 0xE29.
constexpr bool sortedByKey() {
    // Starts at 1 because each step looks back at cell i - 1.
    for (size_t i = 1; i < std::size(kCells); ++i) {
        // Equal keys fail as well as falling ones. Of two cells with the same key the search would
        // find only the first, and the second would be dead data.
        if (cellKey(kCells[i - 1].ecc, kCells[i - 1].nibble) >=
            cellKey(kCells[i].ecc, kCells[i].nibble))
            return false;
    }
    return true;
}
// A new cell has to go in at its sorted place, not at the end of its region or of the table;
// otherwise the build stops here. Without this check a misplaced cell could make the search miss
// it or its neighbours without any sign.
static_assert(sortedByKey(), "the cells must be sorted for the binary search");

// The highest value of a four-bit field, and so the highest that cellKey() can pack without
// touching the ECC bits.
constexpr uint8_t kMaxNibble = 0xF;

// Gives the cell for exactly this pair, or null when there is none. The pointer goes into the
// constant table, so it stays valid for the whole run and the caller does not own it. The ECC
// needs no range check: one that the table lacks simply finds no equal key.
const CountryCell *findCell(uint8_t ecc, uint8_t nibble) {
    // The upper limit is needed for a correct answer, because a larger nibble could form the key
    // of another ECC's cell. The zero test only saves the search, as no cell has nibble 0.
    if (nibble == 0 || nibble > kMaxNibble) return nullptr;
    // Computed once here, while the keys of the cells are built during the search from their two
    // fields.
    const uint32_t key = cellKey(ecc, nibble);
    // Finds the first cell whose key is not below the wanted one, halving the range at each step,
    // which works only on sorted cells. The comparison takes the cell first and the plain key
    // second, the order std::lower_bound uses, so no dummy cell has to be built for the search.
    // The result is only a candidate: it can be the wanted cell, the next higher one, or the end
    // of the table.
    const CountryCell *cell = std::lower_bound(
        std::begin(kCells), std::end(kCells), key,
        [](const CountryCell &c, uint32_t k) { return cellKey(c.ecc, c.nibble) < k; });
    // The end test must come first, since the end position may not be read. F4/C has key 0xF4C,
    // above the last cell's 0xF4B, and so reaches the end. The key test then rejects a neighbour:
    // E2/8 is not in the table, the search for 0xE28 stops at E2/9 with 0xE29, and without this
    // test it would be reported as Liechtenstein.
    if (cell == std::end(kCells) || cellKey(cell->ecc, cell->nibble) != key) return nullptr;
    return cell;
}

// EN 50067 Table J.1, codes 0x00..0x7F; empty where unassigned or reserved for national use.
constexpr std::string_view kLanguages[] = {
    "Unknown/not applicable",       // 0x00
    "Albanian",                     // 0x01
    "Breton",                       // 0x02
    "Catalan",                      // 0x03
    "Croatian",                     // 0x04
    "Welsh",                        // 0x05
    "Czech",                        // 0x06
    "Danish",                       // 0x07
    "German",                       // 0x08
    "English",                      // 0x09
    "Spanish",                      // 0x0A
    "Esperanto",                    // 0x0B
    "Estonian",                     // 0x0C
    "Basque",                       // 0x0D
    "Faroese",                      // 0x0E
    "French",                       // 0x0F
    "Frisian",                      // 0x10
    "Irish",                        // 0x11
    "Gaelic",                       // 0x12
    "Galician",                     // 0x13
    "Icelandic",                    // 0x14
    "Italian",                      // 0x15
    "Lappish",                      // 0x16
    "Latin",                        // 0x17
    "Latvian",                      // 0x18
    "Luxembourgian",                // 0x19
    "Lithuanian",                   // 0x1A
    "Hungarian",                    // 0x1B
    "Maltese",                      // 0x1C
    "Dutch",                        // 0x1D
    "Norwegian",                    // 0x1E
    "Occitan",                      // 0x1F
    "Polish",                       // 0x20
    "Portuguese",                   // 0x21
    "Romanian",                     // 0x22
    "Romansh",                      // 0x23
    "Serbian",                      // 0x24
    "Slovak",                       // 0x25
    "Slovene",                      // 0x26
    "Finnish",                      // 0x27
    "Swedish",                      // 0x28
    "Turkish",                      // 0x29
    "Flemish",                      // 0x2A
    "Walloon",                      // 0x2B
    "",                             // 0x2C
    "",                             // 0x2D
    "",                             // 0x2E
    "",                             // 0x2F
    "",                             // 0x30
    "",                             // 0x31
    "",                             // 0x32
    "",                             // 0x33
    "",                             // 0x34
    "",                             // 0x35
    "",                             // 0x36
    "",                             // 0x37
    "",                             // 0x38
    "",                             // 0x39
    "",                             // 0x3A
    "",                             // 0x3B
    "",                             // 0x3C
    "",                             // 0x3D
    "",                             // 0x3E
    "",                             // 0x3F
    "Background sound/Clean feed",  // 0x40
    "",                             // 0x41
    "",                             // 0x42
    "",                             // 0x43
    "",                             // 0x44
    "Zulu",                         // 0x45
    "Vietnamese",                   // 0x46
    "Uzbek",                        // 0x47
    "Urdu",                         // 0x48
    "Ukrainian",                    // 0x49
    "Thai",                         // 0x4A
    "Telugu",                       // 0x4B
    "Tatar",                        // 0x4C
    "Tamil",                        // 0x4D
    "Tadzhik",                      // 0x4E
    "Swahili",                      // 0x4F
    "Sranan Tongo",                 // 0x50
    "Somali",                       // 0x51
    "Sinhalese",                    // 0x52
    "Shona",                        // 0x53
    "Serbo-Croat",                  // 0x54
    "Ruthenian",                    // 0x55
    "Russian",                      // 0x56
    "Quechua",                      // 0x57
    "Pushtu",                       // 0x58
    "Punjabi",                      // 0x59
    "Persian",                      // 0x5A
    "Papamiento",                   // 0x5B
    "Oriya",                        // 0x5C
    "Nepali",                       // 0x5D
    "Ndebele",                      // 0x5E
    "Marathi",                      // 0x5F
    "Moldavian",                    // 0x60
    "Malaysian",                    // 0x61
    "Malagasay",                    // 0x62
    "Macedonian",                   // 0x63
    "Laotian",                      // 0x64
    "Korean",                       // 0x65
    "Khmer",                        // 0x66
    "Kazakh",                       // 0x67
    "Kannada",                      // 0x68
    "Japanese",                     // 0x69
    "Indonesian",                   // 0x6A
    "Hindi",                        // 0x6B
    "Hebrew",                       // 0x6C
    "Hausa",                        // 0x6D
    "Gurani",                       // 0x6E
    "Gujurati",                     // 0x6F
    "Greek",                        // 0x70
    "Georgian",                     // 0x71
    "Fulani",                       // 0x72
    "Dari",                         // 0x73
    "Churash",                      // 0x74
    "Chinese",                      // 0x75
    "Burmese",                      // 0x76
    "Bulgarian",                    // 0x77
    "Bengali",                      // 0x78
    "Belorussian",                  // 0x79
    "Bambora",                      // 0x7A
    "Azerbijani",                   // 0x7B
    "Assamese",                     // 0x7C
    "Armenian",                     // 0x7D
    "Arabic",                       // 0x7E
    "Amharic",                      // 0x7F
};
// The array takes its size from its entries, and an entry's position is its code, so a line lost
// or added would shift every later language by one. This stops such a build. It cannot notice two
// entries that changed places; the code at the end of each line is there to compare by eye.
static_assert(std::size(kLanguages) == 0x80);

}  // namespace

// Passes the pair to findCell() and picks the short text. For ECC 0xE0 and nibble 0xD the key is
// 0xE0D and the result "DE", the same as for nibble 1. The caller shifts the nibble out of the PI
// first; a whole PI cut down to eight bits would ask for something else.
std::string_view countryCode(uint8_t ecc, uint8_t piCountryNibble) {
    const CountryCell *cell = findCell(ecc, piCountryNibble);
    // The empty result comes from a literal, not from a default-constructed view, whose data()
    // would be null. That keeps the header's promise of a pointer to a NUL-terminated string on a
    // miss too.
    return cell != nullptr ? cell->iso : "";
}

// Uses the same search as countryCode(), which is what makes the two empty for the same inputs; a
// special case added to only one of them would break that. The texts can still differ in detail:
// D1/D and D2/D both have the code "TZ", but the second is named "Tanzania - Zanzibar".
std::string_view countryName(uint8_t ecc, uint8_t piCountryNibble) {
    const CountryCell *cell = findCell(ecc, piCountryNibble);
    // A literal here too, for the same reason as in countryCode().
    return cell != nullptr ? cell->name : "";
}

// Needs no search because the codes run without gaps from 0, with unassigned ones holding an empty
// entry to keep the later positions right. The returned view refers to a string literal, so it may
// be kept as long as the caller likes.
std::string_view languageName(uint8_t code) {
    // The parameter can hold values up to 0xFF but the array ends at 0x7F, so the bound must be
    // tested before the index is used. Code 0x09 passes and gives "English"; 0x80 is the first to
    // take the empty result.
    return code < std::size(kLanguages) ? kLanguages[code] : "";
}

}  // namespace tavrin::rds
