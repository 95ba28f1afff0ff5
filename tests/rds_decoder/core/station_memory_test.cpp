// The names of stations heard before: bounded, by PI, and kept in a file when asked.
#include "station_memory.hpp"

#include <gtest/gtest.h>
#include <tavrin_extended.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "decoder_fixture.hpp"
#include "station_events.hpp"

namespace rdstest {
namespace {

namespace fs = std::filesystem;
using tavrin::StationMemory;

// Exactly name.size() characters are read with no check for a terminator, so a literal must supply
// them all: eight here, hence the trailing spaces in "KLASSIK ". The cast keeps a byte such as
// 0x91 as 0x91 even where char is signed.
StationMemory::Name nameOf(const char *text) {
    StationMemory::Name name{};
    for (size_t i = 0; i < name.size(); ++i) name[i] = static_cast<uint8_t>(text[i]);
    return name;
}

// Opens in text mode, so line ends compare as \n. A file that cannot be opened gives an empty
// string.
std::string readAll(const fs::path &path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class StationMemoryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The random suffix keeps test processes running side by side out of each other's files.
        dir_ = fs::temp_directory_path() /
               ("station-memory-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(StationMemoryTest, RemembersTheLatestNameByPiAndForgetsTheLeastRecentFirst) {
    StationMemory memory;
    EXPECT_TRUE(memory.remember(0xD314, nameOf("BR-KLASS")));
    EXPECT_FALSE(memory.remember(0xD314, nameOf("BR-KLASS")));  // nothing new
    EXPECT_TRUE(memory.remember(0xD314, nameOf("KLASSIK ")));
    EXPECT_EQ(memory.lookup(0xD314), nameOf("KLASSIK "));
    EXPECT_FALSE(memory.lookup(0xD313).has_value());

    // PIs 1 to kCapacity - 1 plus 0xD314 fill the memory exactly, so nothing is dropped yet and
    // 0xD314 is now the oldest entry.
    for (uint16_t pi = 1; pi < StationMemory::kCapacity; ++pi)
        memory.remember(pi, nameOf("FILLER  "));
    memory.remember(0xD314, nameOf("KLASSIK "));  // confirmed again: the most recent
    memory.remember(0xFFFF, nameOf("ONE MORE"));  // pushes out PI 1, the least recent
    EXPECT_FALSE(memory.lookup(1).has_value());
    EXPECT_TRUE(memory.lookup(2).has_value());
    EXPECT_EQ(memory.lookup(0xD314), nameOf("KLASSIK "));
}

TEST_F(StationMemoryTest, FileKeepsTheNamesForTheNextProcess) {
    const fs::path file = dir_ / "stations";
    {
        StationMemory memory;
        EXPECT_TRUE(memory.useFile(file.string()));
        memory.remember(0xD314, nameOf("BR-KLASS"));
        memory.remember(0x6403, nameOf("YLE \x91\x91 \x0D"));  // any byte survives
    }
    // One line per station, the least recent first: the PI as four hex digits, then two for each
    // name byte. Written as hex, the name's own 0x0D cannot break the line.
    EXPECT_EQ(readAll(file), "D314 42522D4B4C415353\n6403 594C45209191200D\n");

    // Another process: the file's stations, a line it cannot read skipped.
    std::ofstream(file, std::ios::app) << "not a station\nD313 4241594552\n";
    StationMemory memory;
    memory.remember(0xD314, nameOf("KLASSIK "));  // heard here: newer than the file's
    EXPECT_TRUE(memory.useFile(file.string()));
    EXPECT_EQ(memory.lookup(0xD314), nameOf("KLASSIK "));
    EXPECT_EQ(memory.lookup(0x6403), nameOf("YLE \x91\x91 \x0D"));
    // Its line held ten hex digits, five bytes instead of a full name of eight.
    EXPECT_FALSE(memory.lookup(0xD313).has_value());
    // Taking up the file also rewrote it: the unreadable lines are gone, and D314 moved to the end
    // with the name heard in this process.
    EXPECT_EQ(readAll(file), "6403 594C45209191200D\nD314 4B4C415353494B20\n");
}

TEST_F(StationMemoryTest, FileThatCannotBeWrittenLeavesTheMemoryInTheProcess) {
    StationMemory memory;
    EXPECT_FALSE(memory.useFile((dir_ / "no-such-dir" / "stations").string()));
    EXPECT_FALSE(memory.useFile(dir_.string()));  // a directory, which stays one
    EXPECT_TRUE(fs::is_directory(dir_));
    EXPECT_TRUE(memory.remember(0xD314, nameOf("BR-KLASS")));
    EXPECT_EQ(memory.lookup(0xD314), nameOf("BR-KLASS"));
}

// Through the exports: a station confirmed in one run is named at once in the next.
TEST_F(StationMemoryTest, ExportsNameTheFileAndForgetTheStations) {
    tavrin::clearState();
    const fs::path file = dir_ / "stations";
    ASSERT_EQ(RdsExSetStationMemoryFile(file.string().c_str()), 0);
    // Each group carries two characters at segment s, so s = 1 brings "DI" and four groups spell
    // the name. The second cycle repeats it as confirmation.
    for (int cycle = 0; cycle < 2; ++cycle)
        for (int s = 0; s < 4; ++s)
            tavrin::decodeGroup(kTestPi, group0A(s, 0x4142)[1], kTestPi,
                                chars2("RADIO 1 "[2 * s], "RADIO 1 "[2 * s + 1]));
    EXPECT_EQ(readAll(file), "D314 524144494F203120\n");

    tavrin::clearState();  // forgets the process's memory, as a new process starts
    ASSERT_EQ(RdsExSetStationMemoryFile(file.string().c_str()), 0);
    tavrin::onFrequencyChange(101100, 1);
    // 8A groups carry the PI but no name characters, so the name expected below can only come from
    // the memory.
    tavrin::decodeGroup(kTestPi, groupCodeBits(8, 0), 0, 0);
    tavrin::decodeGroup(kTestPi, groupCodeBits(8, 0), 0, 0);
    EXPECT_EQ(psName(), u"RADIO 1 ");

    // The same tuning and groups as before now give no name.
    EXPECT_EQ(RdsExForgetStations(), 0);
    tavrin::onFrequencyChange(101100, 1);
    tavrin::decodeGroup(kTestPi, groupCodeBits(8, 0), 0, 0);
    tavrin::decodeGroup(kTestPi, groupCodeBits(8, 0), 0, 0);
    EXPECT_EQ(psName(), u"");
    // Done before TearDown deletes the directory that holds the file.
    EXPECT_EQ(RdsExSetStationMemoryFile(nullptr), 0);
    tavrin::clearState();
}

}  // namespace
}  // namespace rdstest
