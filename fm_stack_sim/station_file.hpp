// Station files: JSON descriptions of stations that extend or replace the built-in ones. The
// schema is in README.md. Errors name the file, the line and the field:
//   stations.json:12: stations[1].pi: expected a 16-bit code such as "0xD3A1"
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "station.hpp"

namespace fmsim {

// The largest station file read: a hand-written file of every frequency of the band with all
// its fields stays far below it.
inline constexpr size_t kMaxStationFileBytes = 1024 * 1024;

struct StationFile {
    bool replaceBuiltin = false;
    StationList stations;
};

// Parses the text of a station file; fileName names it in errors and relative replay paths
// are taken from baseDir. Replayed logs are read here. Texts beyond kMaxStationFileBytes,
// nesting beyond 16 levels, keys given twice and numbers beyond a double's range are errors.
bool parseStationFile(std::string_view text, const std::string &fileName,
                      const std::string &baseDir, StationFile *out, std::string *error);

// Reads and parses a regular file of at most kMaxStationFileBytes.
bool readStationFile(const std::string &path, StationFile *out, std::string *error);

// The built-in stations merged with a file's: a file station on the frequency of a built-in
// one takes its place.
StationList mergeStations(StationList builtin, const StationFile &file);

}  // namespace fmsim
