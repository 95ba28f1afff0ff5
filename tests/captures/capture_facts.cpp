/*
 * Ties each capture log to its station through the file name alone: its prefix picks a row of
 * kStations, and the same prefix then finds the report in the capture's own directory. Names
 * prefer that report to the table; texts come from the table only.
 */
#include "capture_facts.hpp"

#include <algorithm>
#include <system_error>

namespace captures {

namespace fs = std::filesystem;

std::vector<fs::path> captureFiles(const fs::path &dir) {
    std::vector<fs::path> files;
    std::error_code error;
    for (const fs::directory_entry &e : fs::directory_iterator(dir, error)) {
        const std::string ext = e.path().extension().string();
        if (e.is_regular_file() && (ext == ".spy" || ext == ".rds")) files.push_back(e.path());
    }
    // Directory order is unspecified; sorting keeps runs repeatable for tests that draw from one
    // random generator across all files.
    std::sort(files.begin(), files.end());
    return files;
}

const StationFacts *factsFor(const fs::path &capture) {
    const std::string name = capture.filename().string();
    // rfind from position 0 tests for a prefix: "CZ_232D_a.spy" matches "CZ_232D_".
    for (const StationFacts &f : kStations)
        if (name.rfind(f.filePrefix, 0) == 0) return &f;
    return nullptr;
}

std::optional<rdslog::SpyReport> reportFor(const fs::path &capture, std::string *error) {
    const StationFacts *facts = factsFor(capture);
    if (facts == nullptr) return std::nullopt;
    std::error_code failure;
    for (const fs::directory_entry &e : fs::directory_iterator(capture.parent_path(), failure)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(facts->filePrefix, 0) == 0 && name.ends_with(".rdsspy-report.txt"))
            return rdslog::readSpyReport(e.path().string(), error);
    }
    // *error stays untouched here, so a caller that passed it empty can tell an absent report from
    // an unreadable one.
    return std::nullopt;
}

std::vector<std::u16string> stationNames(const fs::path &capture) {
    std::string error;
    if (const std::optional<rdslog::SpyReport> report = reportFor(capture, &error))
        return {report->ps};
    const StationFacts *facts = factsFor(capture);
    return facts != nullptr ? facts->names : std::vector<std::u16string>{};
}

std::vector<std::u16string> stationTexts(const fs::path &capture) {
    const StationFacts *facts = factsFor(capture);
    return facts != nullptr ? facts->texts : std::vector<std::u16string>{};
}

}  // namespace captures
