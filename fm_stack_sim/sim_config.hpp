// Run-time settings of the simulated stack, read from the environment at FM_Init (a client
// loads the stack by name, so the environment is how it reaches it):
//
//   FM_SIM_STATIONS=FILE       station file (JSON, see README.md) extending or replacing the
//                              built-in stations
//   FM_SIM_SPEED=N             RDS N times faster than real time (1 to 1000; default 1)
//   FM_SIM_ERROR_RATE=P        chance per RDS block of arriving errored (0 to 1; default 0)
//   FM_SIM_GARBAGE_RATE=P      chance per RDS group of stray bytes before it (0 to 1;
//                              default 0.005)
//   FM_SIM_SEED=N              seed of every random choice (default 1: runs repeat exactly)
//   FM_SIM_FAULTS=LIST         faults for tests, comma-separated:
//                                silent:FM_Entry    accepted (pending) but never answered
//                                refuse:FM_Entry    refused with status 1 "failed", no effect
//                                fail:FM_Entry      accepted, then answered with status 1
//                                twice:FM_Entry     every answer delivered twice in a row
//                                late:FM_Entry:MS   the entry's answers MS milliseconds late,
//                                                   behind the answers of later requests
//                                callback:FM_Entry  FM_Create, FM_Destroy or FM_Deinit calls
//                                                   the callback from inside, before it returns
//                                flood:N            once RDS goes off, N threads deliver events
//                                                   until the session ends
//                                slow:MS            every answer MS milliseconds later
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "rds_stream.hpp"

namespace fmsim {

struct Faults {
    std::set<std::string> silent;
    std::set<std::string> refused;
    std::set<std::string> failing;
    std::set<std::string> twice;
    std::map<std::string, uint32_t> lateMs;
    std::set<std::string> callbackInside;  // FM_Create, FM_Destroy, FM_Deinit
    uint32_t floodThreads = 0;
    uint32_t slowMs = 0;
};

struct SimConfig {
    std::string stationsPath;
    double speed = 1.0;
    StreamFaults stream{0.0, kDefaultGarbageRate};
    uint32_t seed = 1;
    Faults faults;
};

// Environment variable names.
inline constexpr const char *kEnvStations = "FM_SIM_STATIONS";
inline constexpr const char *kEnvSpeed = "FM_SIM_SPEED";
inline constexpr const char *kEnvErrorRate = "FM_SIM_ERROR_RATE";
inline constexpr const char *kEnvGarbageRate = "FM_SIM_GARBAGE_RATE";
inline constexpr const char *kEnvSeed = "FM_SIM_SEED";
inline constexpr const char *kEnvFaults = "FM_SIM_FAULTS";

// Reads the settings; false with *error naming the variable when one is malformed.
bool readConfigFromEnvironment(SimConfig *config, std::string *error);

// Parses an FM_SIM_FAULTS value.
bool parseFaults(const std::string &text, Faults *faults, std::string *error);

// True for the names of the stack's 33 entries.
bool isEntryName(const std::string &name);

}  // namespace fmsim
