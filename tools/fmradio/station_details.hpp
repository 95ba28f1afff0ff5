// What tavrin's full decoder adds to a station beyond the handset's getters: country,
// programme type names, PTYN, alternative frequencies, other networks, RadioText Plus, the
// block error rate and the clock in UTC. Every text is UTF-8, read through the RDS
// character table.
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

// A station that this one tells about (EON, group 14A).
struct OtherNetwork {
    uint32_t pi = 0;
    std::string ps;  // "" until the whole name has arrived
    std::optional<int> pty;
    bool tp = false;
    std::optional<bool> ta;  // only sent with the other station's TP set
    std::vector<uint32_t> afKHz;
};

// RadioText Plus: what the tags of the current radiotext mark.
struct RtPlus {
    std::string title;
    std::string artist;
};

struct StationDetails {
    bool rbds = false;            // read the North American way: PTY names, call letters
    std::string ptyName;          // the programme type's name in the table in use
    std::string ptyn;             // the programme type name the station sends, "" when none
    std::vector<uint32_t> afKHz;  // alternative frequencies, in the order sent
    std::optional<Country> country;
    std::string language;     // from group 1A, "" when not sent
    std::string callLetters;  // RBDS only, "" when the PI holds none
    std::vector<OtherNetwork> otherNetworks;
    std::optional<RtPlus> rtPlus;          // when the station announced RadioText Plus
    std::optional<double> blockErrorRate;  // errored blocks / blocks, 0 to 1
    std::string clockUtc;                  // "2020-08-21T15:29:00Z", "" without a clock time
};

}  // namespace fmradio
