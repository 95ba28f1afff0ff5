// What tavrin's full decoder adds to a station beyond the handset's getters: Unicode names
// and texts, country, programme type names, PTYN, alternative frequencies, other networks,
// RadioText Plus, the block error rate and the clock in UTC. Every text is UTF-8, read
// through the RDS character table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fmradio {

// The country from the ECC and the PI's first nibble.
struct Country {
    uint8_t ecc = 0;
    std::string iso;   // ISO 3166-1 alpha-2, "" when the pair is not allocated
    std::string name;  // in English, "" likewise
};

// A station that this one tells about (EON, groups 14A and 14B).
struct OtherNetwork {
    uint32_t pi = 0;
    std::string ps;  // "" until all eight places have arrived
    std::optional<int> pty;
    std::optional<bool> tp;
    std::optional<bool> ta;
    std::vector<uint32_t> afKHz;
};

// RadioText Plus: what the tags of the current radiotext mark.
struct RtPlus {
    std::string title;
    std::string artist;
    std::optional<bool> running;  // the item running bit; false: the tags describe no item
};

struct StationDetails {
    bool rbds = false;            // read the North American way: PTY names, call letters
    std::string ps;               // the last complete PS through the RDS character table
    std::string radioText;        // the last complete radiotext, likewise
    std::string ptyName;          // the programme type's name in the table in use
    std::string ptyn;             // the programme type name the station sends, "" when none
    std::vector<uint32_t> afKHz;  // the last complete AF list, in the order sent
    char afMethod = 0;            // 'A' or 'B' with a list
    std::optional<Country> country;
    std::string language;     // from group 1A, "" when not sent
    std::string callLetters;  // RBDS only, "" when the PI holds none
    std::vector<OtherNetwork> otherNetworks;
    std::optional<RtPlus> rtPlus;          // when the station announced RadioText Plus
    std::optional<double> blockErrorRate;  // errored blocks / blocks, 0 to 1
    std::string clockUtc;                  // "2020-08-21T15:29:00Z", "" without a clock time
    std::string clockOffset;               // its local offset, "+02:00"
};

// Reads the full decoder's getters. rbds: read the North American way whatever the station
// says; otherwise so when its country is the USA, Canada or Mexico. pty is the programme
// type that the station's other fields show.
StationDetails readStationDetails(bool rbds, int pty);

}  // namespace fmradio
