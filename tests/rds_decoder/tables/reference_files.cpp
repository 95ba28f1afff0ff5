/*
 * Loads tab-separated tables, captures and reports from two folders named by macros and turns them
 * into values for tests. Absent files come back as nullopt, while malformed content is recorded as
 * a non-fatal failure and the reading goes on. Table text passes from the whole-file reader
 * through the line loop and the tab splitter into rows as wide as the header.
 */
#include "reference_files.hpp"

#include <gtest/gtest.h>

#include <capture_facts.hpp>
#include <charconv>
#include <fstream>
#include <sstream>

namespace rdstest {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> readText(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> splitTabs(std::string_view line) {
    std::vector<std::string> cells;
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string_view::npos; start = tab + 1)
        cells.emplace_back(line.substr(start, tab - start));
    // What follows the last tab is a cell too, even when empty: "a", tab, tab gives "a", "", "",
    // and a line without tabs gives one cell.
    cells.emplace_back(line.substr(start));
    return cells;
}

bool startsWith(const fs::path &path, std::string_view prefix) {
    return path.filename().string().rfind(prefix, 0) == 0;
}

}  // namespace

size_t TsvTable::column(std::string_view name) const {
    for (size_t i = 0; i < header.size(); ++i)
        if (header[i] == name) return i;
    // The failure does not stop the test, so the caller goes on with column 0, which exists in any
    // row that was read.
    ADD_FAILURE() << "no column " << name;
    return 0;
}

fs::path referencePath(std::string_view fileName) {
    return fs::path(FM_RDS_REFERENCE_DIR) / fs::path(fileName);
}

std::optional<std::string> readReferenceFile(std::string_view fileName) {
    return readText(referencePath(fileName));
}

std::optional<TsvTable> readReferenceTable(std::string_view fileName) {
    const std::optional<std::string> text = readReferenceFile(fileName);
    if (!text) return std::nullopt;
    TsvTable table;
    std::istringstream lines(*text);
    int lineNumber = 0;
    for (std::string line; std::getline(lines, line);) {
        ++lineNumber;
        // The binary read keeps the CR of a CRLF ending. It goes before the empty check, or a
        // blank line would count as a row and last cells would end in CR.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        std::vector<std::string> cells = splitTabs(line);
        if (table.header.empty()) {
            table.header = std::move(cells);
            continue;
        }
        if (cells.size() > table.header.size()) {
            ADD_FAILURE() << fileName << " line " << lineNumber << ": " << cells.size()
                          << " cells under " << table.header.size() << " columns";
            continue;
        }
        cells.resize(table.header.size());
        table.rows.push_back(std::move(cells));
    }
    return table;
}

uint32_t parseHex(std::string_view text) {
    std::string_view digits = text;
    if (digits.rfind("0x", 0) == 0 || digits.rfind("U+", 0) == 0) digits.remove_prefix(2);
    uint32_t value = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    // from_chars stops at the first character that is no hex digit and still reports success, so
    // "12G" is caught only by the end check. A bare "0x" leaves no digits, and nine significant
    // digits overflow into an error.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
        ADD_FAILURE() << "not a hexadecimal number: \"" << text << "\"";
        return 0;
    }
    return value;
}

std::optional<rdslog::GroupLog> readCapture(std::string_view prefix) {
    for (const fs::path &capture : captures::captureFiles(FM_CAPTURE_DIR)) {
        if (!startsWith(capture, prefix)) continue;
        std::string error;
        std::optional<rdslog::GroupLog> log = rdslog::readGroupLog(capture.string(), &error);
        // A capture that is found but cannot be read fails the test, unlike an absent one.
        EXPECT_TRUE(log.has_value()) << error;
        return log;
    }
    return std::nullopt;
}

std::optional<std::string> readSpyReportText(std::string_view prefix) {
    std::error_code error;
    // With the error code, a missing folder gives an empty loop instead of an exception.
    for (const fs::directory_entry &entry : fs::directory_iterator(FM_CAPTURE_DIR, error)) {
        const std::string name = entry.path().filename().string();
        const std::string_view suffix = ".rdsspy-report.txt";
        if (startsWith(entry.path(), prefix) && name.size() > suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            return readText(entry.path());
    }
    return std::nullopt;
}

}  // namespace rdstest
