// What tavrin's full view holds of the tuned station, read through its getters: the confirmed
// name and text, the station's flags, and what the full decoder adds beyond the handset's
// getters (country, programme type names, PTYN, alternative frequencies, other networks,
// RadioText Plus, the block error rate, the clock). Every text is UTF-8, read through the RDS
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

// A frequency of the tuned network and the other network's frequency to go to from there.
struct MappedFrequency {
    uint32_t tunedKHz = 0;
    uint32_t otherKHz = 0;
    bool operator==(const MappedFrequency &) const = default;
};

// A station that this one tells about (EON, groups 14A and 14B).
struct OtherNetwork {
    uint32_t pi = 0;
    std::string ps;  // "" until all eight places have arrived
    std::optional<int> pty;
    std::optional<bool> tp;
    std::optional<bool> ta;
    std::vector<uint32_t> afKHz;
    std::vector<MappedFrequency> mapped;  // as the record holds them, in the order sent
};

// An open data application the station announced in group 3A.
struct OpenDataApp {
    uint16_t aid = 0;
    // The group that carries it: type * 2 + version (22 = 11A); -1 when it uses none of its
    // own (3A only), -2 for the "temporary data fault" code.
    int groupCode = -1;
    std::string name;  // from the table of well-known applications, "" for another AID
};

// RadioText Plus: what the tags of the current radiotext mark.
struct RtPlus {
    std::string title;
    std::string artist;
    std::optional<bool> running;  // the item running bit; false: the tags describe no item
};

struct StationDetails {
    bool rbds = false;            // read the North American way: PTY names, call letters
    std::string ptyName;          // the programme type's name in the table in use
    std::string ptyn;             // the programme type name the station sends, "" when none
    std::vector<uint32_t> afKHz;  // the AF list, in the order sent
    // Method B: those of afKHz that are regional variants (the pair sent higher code first),
    // in the same order; the others carry the same programme.
    std::vector<uint32_t> afRegionalKHz;
    bool afComplete = false;                // the list reached the number its count code announced
    char afMethod = 0;                      // 'A' or 'B' with a list
    std::vector<OpenDataApp> openDataApps;  // in the order first announced
    std::optional<Country> country;
    std::string language;     // from group 1A, "" when not sent
    std::string callLetters;  // RBDS only, "" when the PI holds none
    std::vector<OtherNetwork> otherNetworks;
    std::optional<RtPlus> rtPlus;          // when the station announced RadioText Plus
    std::optional<double> blockErrorRate;  // errored blocks / blocks, 0 to 1
    std::string clockUtc;                  // "2020-08-21T15:29:00Z", "" without a clock time
    std::string clockOffset;               // its local offset, "+02:00"
};

// The station as the full view holds it. A flag or code the station has not sent yet is
// nullopt.
struct StationSnapshot {
    uint32_t frequencyKHz = 0;
    bool hasRds = false;  // a PI or a decoded group on this frequency
    uint32_t pi = 0;
    std::string ps;  // the confirmed programme service name, "" before the first
    // The confirmed radiotext; until there is one, what has arrived of the current text, with
    // radioTextPartial set.
    std::string radioText;
    bool radioTextPartial = false;
    std::optional<int> pty;
    std::optional<bool> tp;
    std::optional<bool> ta;
    std::optional<bool> music;
    int di[4] = {0, 0, 0, 0};
    uint32_t groupTypes = 0;     // bit (type * 2 + version) for each group type decoded
    uint32_t groupsDecoded = 0;  // groups decoded on this station (block B clean) so far
    bool hasClock = false;
    std::string clockTime;   // the local time, ISO 8601 with its offset
    StationDetails details;  // what the full decoder adds
};

// The name of a well-known open data application ("RadioText Plus (RT+)"), "" for another.
std::string openDataAppName(uint16_t aid);

// Reads the station from the full view. fresh: the view holds the tuned frequency's own
// station (its first group has arrived since the frequency changed); otherwise only the
// frequency is filled in. rbds: read the North American way whatever the station says;
// otherwise so when its country is the USA, Canada or Mexico.
StationSnapshot readStationSnapshot(uint32_t frequencyKHz, bool fresh, bool rbds);

}  // namespace fmradio
