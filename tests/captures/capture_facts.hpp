// What is known about the stations of the real captures in ../shared/rds-captures, for the
// tests that replay them: from the collection's description, the RDS Spy reports of the Czech
// sessions and, for the names, the receptions themselves.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <spy_report.hpp>
#include <string>
#include <vector>

namespace captures {

struct StationFacts {
    const char *filePrefix;  // country and PI, as the files are named
    uint16_t pi;
    const char16_t *ps = nullptr;  // null where no report states it
    const char16_t *text = nullptr;
    int pty = -1, tp = -1, ta = -1, ms = -1;
    int hour = -1, minute = -1;  // local time of a clock-time group, where stated
    int year = 0, month = 0, day = 0;
    // The names the station sends, as far as the reception shows them; a station with an
    // RDS Spy report is held to the report's name instead.
    std::vector<std::u16string> names = {};
    // Radiotexts the reception carries whole only once or with a damaged repeat (read off
    // the log line by line: every segment arrived, none contradicted by a clean repeat).
    std::vector<std::u16string> texts = {};
};

// From the capture collection's description and the RDS Spy reports of the Czech sessions;
// the names as the receptions carry them.
inline const StationFacts kStations[] = {
    {"CZ_232D_", 0x232D, u"R-VLTAVA", u"ArtCafe - Jak vnimat les a jeho budoucnost?", 14, 0, 1, 1,
     17, 29, 2020, 8, 21},
    {"CZ_2205_", 0x2205, u"RADIO F1", u"KRYSTOF - Zustan tu se mnou (Za sny)", 10, 1, 0, -1, 17, 37,
     2020, 8, 21},
    {"CZ_210E_", 0x210E, u"Radio Z ",
     u"Informace ze sveta penez, politiky a spolecnosti  -  radiozet.cz", 1, 1, 0},
    {.filePrefix = "US_4569_",
     .pi = 0x4569,
     .names = {u"KFOX    ", u"Puddle  ", u"Of Mudd ", u"Blurry  ", u"Queen   ", u"Another ",
               u"One     ", u"Bites   ", u"The Dust"}},
    {.filePrefix = "CA_C954_",
     .pi = 0xC954,
     .names = {u"  JACK  ", u"  96.9  ", u"  969   ", u"You Take", u"   BY   ", u" Police ",
               u"On JACK "},
     // Segments 0-10 once (groups 17-117), 0-4 and 10 again.
     .texts = {u"Every Breath You Take BY Police On JACK 969"}},
    {.filePrefix = "DE_D42A_", .pi = 0xD42A, .names = {u"104.6RTL"}},
    {.filePrefix = "DE_D314_", .pi = 0xD314, .names = {u"BR-KLASS"}},
    {.filePrefix = "AT_A540_", .pi = 0xA540, .names = {u"ANTENNE ", u"KAERNTEN"}},
    {.filePrefix = "AT_A959_", .pi = 0xA959, .names = {u"*GRUEN* ", u"*WEISS* "}},
    {.filePrefix = "PL_3ABC_",
     .pi = 0x3ABC,
     .names = {u" Radio  ", u"Chinskie", u"Miedzy- ", u"narodowe", u" CRI.CN ", u"6020 kHz",
               u"7305 kHz"}},
    {.filePrefix = "FI_6403_", .pi = 0x6403, .names = {u"YLE HKI "}},
    {.filePrefix = "SE_EC02_", .pi = 0xEC02, .names = {u"SR P2   "}},
    {.filePrefix = "UK_C202_", .pi = 0xC202, .names = {u"BBC R2  "}},
    {.filePrefix = "IT_5218_",
     .pi = 0x5218,
     .names = {u"RTL102.5"},
     // Two passes (groups 1-195), each segment clean at least once.
     .texts = {u"GENERAZIONE CERVELLINI con MARTINO MIGLI, GABRIELE SANZINI"}},
    {.filePrefix = "NL_8201_", .pi = 0x8201, .names = {u"NPO R1  ", u"R1 NOS  "}},
    {.filePrefix = "FR_FE37_", .pi = 0xFE37, .names = {u"LATINA  "}},
    {.filePrefix = "AU_3101_", .pi = 0x3101, .names = {u"The Fox "}},
};

// The group logs (.spy, .rds) in dir, sorted; none when dir is absent.
std::vector<std::filesystem::path> captureFiles(const std::filesystem::path &dir);

// The facts of a capture, by its file name; null for a capture nobody described.
const StationFacts *factsFor(const std::filesystem::path &capture);

// The RDS Spy report beside a capture (same country and PI), if there is one. A report that
// cannot be read gives nullopt with the reason in *error.
std::optional<rdslog::SpyReport> reportFor(const std::filesystem::path &capture,
                                           std::string *error);

// The whole names the station may be announced with: its report's name where it has a
// report, else the names listed in its facts.
std::vector<std::u16string> stationNames(const std::filesystem::path &capture);
// The radiotexts listed for a reception (StationFacts::texts); empty for the others.
std::vector<std::u16string> stationTexts(const std::filesystem::path &capture);

}  // namespace captures
