// Station files: JSON descriptions of stations that extend or replace the built-in ones. The
// schema is in README.md. Errors name the file, the line and the field:
//   stations.json:12: stations[1].pi: expected a 16-bit code such as "0xD3A1"
#pragma once

#include <string>
#include <string_view>

#include "station.hpp"

namespace fmsim {

struct StationFile {
    bool replaceBuiltin = false;
    StationList stations;
};

// Parses the text of a station file; fileName names it in errors and relative replay paths
// are taken from baseDir. Replayed logs are read here.
bool parseStationFile(std::string_view text, const std::string &fileName,
                      const std::string &baseDir, StationFile *out, std::string *error);

// Reads and parses a file.
bool readStationFile(const std::string &path, StationFile *out, std::string *error);

// The built-in stations merged with a file's: a file station on the frequency of a built-in
// one takes its place.
StationList mergeStations(StationList builtin, const StationFile &file);

}  // namespace fmsim
