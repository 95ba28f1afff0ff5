/*
 * Compares the content type names with the reference table row by row, then expects an empty name
 * for each code from 64 to 255. Without the table the whole test is skipped, the upper codes
 * included.
 */
#include "rt_plus_content_types.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reference_files.hpp"

namespace rdstest {
namespace {

using tavrin::rds::rtPlusContentTypeName;

TEST(RtPlusContentTypeName, GivesEveryNameOfTheReferenceTableAndNothingAbove63) {
    const std::optional<TsvTable> table = readReferenceTable("rtplus-content-types.tsv");
    if (!table) GTEST_SKIP() << "no " << referencePath("rtplus-content-types.tsv");
    ASSERT_EQ(table->rows.size(), 64u);
    const size_t codeColumn = table->column("code");
    const size_t nameColumn = table->column("name");
    for (const std::vector<std::string> &row : table->rows) {
        const int type = std::stoi(row[codeColumn]);
        EXPECT_EQ(rtPlusContentTypeName(static_cast<uint8_t>(type)), row[nameColumn])
            << "type " << type;
    }
    // The counter is an int because a uint8_t would wrap from 255 to 0 and never end the loop.
    for (int type = 64; type <= 0xFF; ++type)
        EXPECT_TRUE(rtPlusContentTypeName(static_cast<uint8_t>(type)).empty()) << "type " << type;
}

}  // namespace
}  // namespace rdstest
