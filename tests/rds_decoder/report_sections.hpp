// The EON and ODA sections of an RDS Spy report, and the report of a capture where there is
// one. Entries the report leaves blank are left out.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace rdstest {

// As the report prints them: PI "232F", PS eight characters, TP/TA "0"/"1", PTY its number.
struct ReportedNetwork {
    std::string pi, ps, tp, ta, pty;
};

// AID "CD46", group "8A".
struct ReportedApp {
    std::string aid, group;
};

struct ReportSections {
    std::vector<ReportedNetwork> networks;
    std::vector<ReportedApp> apps;
};

namespace report_detail {

inline std::string valueAfter(const std::string &line, const std::string &key) {
    const size_t at = line.find(key);
    if (at == std::string::npos) return {};
    std::string value = line.substr(at + key.size());
    while (!value.empty() && (value.back() == ' ' || value.back() == '\r')) value.pop_back();
    return value;
}

}  // namespace report_detail

inline ReportSections readReportSections(const std::filesystem::path &report) {
    using report_detail::valueAfter;
    std::ifstream in(report, std::ios::binary);
    ReportSections out;
    std::string line, section;
    while (std::getline(in, line)) {
        if (line.rfind("---/ ", 0) == 0) section = line.substr(5, 4);
        if (section == "EON ") {
            if (line.rfind("EON ", 0) == 0) {
                out.networks.push_back({valueAfter(line, "PI  = "), {}, {}, {}, {}});
            } else if (out.networks.empty()) {
                continue;
            } else if (line.find("PS  = ") != std::string::npos) {
                out.networks.back().ps = line.substr(line.find("PS  = ") + 6, 8);
            } else if (line.find("TP  = ") != std::string::npos) {
                out.networks.back().tp = valueAfter(line, "TP  = ").substr(0, 1);
                out.networks.back().ta = valueAfter(line, "TA = ").substr(0, 1);
            } else if (line.find("PTY = ") != std::string::npos) {
                const size_t open = line.rfind('('), close = line.rfind(')');
                if (open != std::string::npos && close > open + 1) {
                    out.networks.back().pty = line.substr(open + 1, close - open - 1);
                }
            }
        } else if (section == "ODA ") {
            if (line.rfind("ODA ", 0) == 0) {
                out.apps.push_back({valueAfter(line, "AID        = "), {}});
            } else if (!out.apps.empty() && line.find("App. Group = ") != std::string::npos) {
                out.apps.back().group = valueAfter(line, "App. Group = ");
            }
        }
    }
    std::erase_if(out.networks, [](const ReportedNetwork &n) { return n.pi.empty(); });
    std::erase_if(out.apps, [](const ReportedApp &a) { return a.aid.empty(); });
    return out;
}

// The RDS Spy report beside a capture: same station prefix ("CZ_232D_"), ".rdsspy-report.txt".
inline std::filesystem::path reportBeside(const std::filesystem::path &capture) {
    namespace fs = std::filesystem;
    const std::string prefix = capture.filename().string().substr(0, 8);
    for (const fs::directory_entry &e : fs::directory_iterator(capture.parent_path())) {
        const std::string name = e.path().filename().string();
        if (name.rfind(prefix, 0) == 0 && name.ends_with(".rdsspy-report.txt")) return e.path();
    }
    return {};
}

}  // namespace rdstest
