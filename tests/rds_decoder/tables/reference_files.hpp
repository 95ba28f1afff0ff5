// The published RDS tables (../shared/rds-reference) and the real captures, as the table tests
// read them. Both folders are absent in a user's clone: the readers then give nullopt and the
// tests skip.
#pragma once

#include <cstdint>
#include <filesystem>
#include <group_log.hpp>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rdstest {

// A tab-separated table: its header row and the rows below it, each with as many cells as the
// header (cells missing at a row's end are empty).
struct TsvTable {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;

    // The index of a header column; a test failure (and 0) when there is no such column.
    size_t column(std::string_view name) const;
};

std::filesystem::path referencePath(std::string_view fileName);

// A file of the reference folder as text; nullopt when it is absent.
std::optional<std::string> readReferenceFile(std::string_view fileName);

// A .tsv of the reference folder; nullopt when it is absent. A row with more cells than the
// header is a test failure.
std::optional<TsvTable> readReferenceTable(std::string_view fileName);

// "0x2C", "E0", "U+00E9", "AFA1": the hexadecimal number after an optional 0x or U+ prefix; a
// test failure (and 0) when the text is not one.
uint32_t parseHex(std::string_view text);

// The capture whose file name starts with `prefix` (e.g. "CZ_2205_"), and the RDS Spy report
// of the same station; nullopt when absent.
std::optional<rdslog::GroupLog> readCapture(std::string_view prefix);
std::optional<std::string> readSpyReportText(std::string_view prefix);

// The most frequent value, or nullopt for none; ties go to the smallest. Real logs carry a
// few corrupted groups that passed the receiver's checks: a station's value is its usual one.
template <typename T>
std::optional<T> mostCommon(const std::vector<T> &values) {
    std::map<T, int> counts;
    for (const T &v : values) ++counts[v];
    if (counts.empty()) return std::nullopt;
    auto best = counts.begin();
    for (auto it = counts.begin(); it != counts.end(); ++it)
        if (it->second > best->second) best = it;
    return best->first;
}

}  // namespace rdstest
