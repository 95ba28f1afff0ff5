// The driver's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace long_run {

struct RunOptions {
    double hours = 24;              // simulated
    double speed = 250;             // FM_SIM_SPEED
    uint32_t seed = 1;              // FM_SIM_SEED
    uint32_t samples = 0;           // 0: one every 15 simulated minutes
    double errorRate = 0.05;        // FM_SIM_ERROR_RATE, per block
    double garbageRate = 0.02;      // FM_SIM_GARBAGE_RATE, per group
    double dwellSeconds = 45;       // simulated, on each frequency before the next change
    double warmupMinutes = 60;      // simulated
    double warmupWallSeconds = -1;  // < 0: 125 with the window client, else 0
    uint64_t marginKiB = 2048;
    uint32_t lateMs = 2000;      // the window client reads its messages this late (wall)
    uint32_t stallMs = 1500;     // a stalled callback holds the pump this long (wall)
    double stallEveryHours = 2;  // simulated
    bool windowClient = true;
    bool checkRss = true;
    bool help = false;
};

// Parses argv; nullopt with *error set for a bad command line.
std::optional<RunOptions> parseOptions(int argc, char **argv, std::string *error);

// The text of --help.
const char *usageText();

}  // namespace long_run
