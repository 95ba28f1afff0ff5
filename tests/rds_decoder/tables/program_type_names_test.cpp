/*
 * Tests programTypeName, which gives the name for a programme type number from one of two tables,
 * in a short or a long form. One list ties each table and form to a column of the reference, and
 * both the reference test and the range test walk it. The last test compares the long names with
 * those printed in RDS Spy reports.
 */
#include "program_type_names.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "reference_files.hpp"

namespace rdstest {
namespace {

using tavrin::rds::programTypeName;
using tavrin::rds::PtyNameTable;

struct Column {
    const char *name;
    PtyNameTable table;
    bool longForm;
};

// The name is the column heading in pty.tsv; the other two fields are the arguments that must
// reproduce that column.
constexpr Column kColumns[] = {
    {"rds_8", PtyNameTable::Rds, false},
    {"rds_16", PtyNameTable::Rds, true},
    {"rbds_8", PtyNameTable::Rbds, false},
    {"rbds_16", PtyNameTable::Rbds, true},
};

TEST(ProgramTypeName, GivesEveryNameOfTheReferenceTable) {
    const std::optional<TsvTable> table = readReferenceTable("pty.tsv");
    if (!table) GTEST_SKIP() << "no " << referencePath("pty.tsv");
    ASSERT_EQ(table->rows.size(), 32u);
    const size_t codeColumn = table->column("code");
    for (const std::vector<std::string> &row : table->rows) {
        const int32_t pty = std::stoi(row[codeColumn]);
        for (const Column &c : kColumns)
            EXPECT_EQ(programTypeName(pty, c.table, c.longForm), row[table->column(c.name)])
                << "PTY " << pty << ", " << c.name;
    }
}

TEST(ProgramTypeName, IsEmptyOutsideTheCodes) {
    // -1 and 32 lie just outside 0..31, and the extremes catch arithmetic on the number before its
    // range is checked.
    for (const int32_t pty : {-1, 32, 33, INT32_MIN, INT32_MAX}) {
        for (const Column &c : kColumns) {
            EXPECT_TRUE(programTypeName(pty, c.table, c.longForm).empty())
                << "PTY " << pty << ", " << c.name;
        }
    }
}

// RDS Spy's reports name the PTY in both tables' long forms: "PTY  = Pop Music / Country (10)".
TEST(ProgramTypeName, MatchesTheNamesOfRealReceptionsReports) {
    int reports = 0;
    for (const char *station : {"CZ_210E_", "CZ_2205_", "CZ_232D_"}) {
        const std::optional<std::string> report = readSpyReportText(station);
        if (!report) continue;
        ++reports;
        // regex_match needs the whole line, and getline removes only the line feed, so the
        // optional \r lets reports with CRLF line ends match.
        const std::regex ptyLine(R"(PTY += (.*) / (.*) \((\d+)\)\r?)");
        std::istringstream lines(*report);
        int found = 0;
        for (std::string line; std::getline(lines, line);) {
            std::smatch m;
            if (!std::regex_match(line, m, ptyLine)) continue;
            ++found;
            const int32_t pty = std::stoi(m[3]);
            EXPECT_EQ(programTypeName(pty, PtyNameTable::Rds, true), m[1].str()) << station;
            EXPECT_EQ(programTypeName(pty, PtyNameTable::Rbds, true), m[2].str()) << station;
        }
        // Without this, a report whose PTY line did not fit the pattern would pass with nothing
        // compared.
        EXPECT_EQ(found, 1) << station << ": the report's PTY line";
    }
    if (reports == 0) GTEST_SKIP() << "no RDS Spy reports in " << FM_CAPTURE_DIR;
}

}  // namespace
}  // namespace rdstest
