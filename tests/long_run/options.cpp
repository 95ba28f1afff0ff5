/*
 * Turns the command line into a RunOptions and holds the help text that describes it. parseOptions
 * starts from the struct's default values and walks argv once, splitting each option from its
 * value and handing the value to toNumber or toUnsigned, which check form and range before they
 * store anything. The first bad option ends the walk with a message in *error and no options at
 * all, so a caller never sees a half-filled result. A default that depends on another option is
 * settled after the walk.
 */
#include "options.hpp"

#include <charconv>
#include <cstdlib>
#include <string_view>

namespace long_run {
namespace {

// Reads the whole text as a floating-point number within low to high, both included, and leaves
// *out alone on failure. The copy is there because strtod needs a terminating zero, which a
// string_view does not promise.
bool toNumber(std::string_view text, double low, double high, double *out) {
    if (text.empty()) return false;
    const std::string copy(text);
    char *end = nullptr;
    const double v = std::strtod(copy.c_str(), &end);
    // The end pointer must have reached the terminator, so "2.5x" fails at the x. The range test
    // is written as a negated "inside" so that NaN, for which every comparison is false, is
    // refused; infinity fails the upper bound.
    if (end == nullptr || *end != '\0' || !(v >= low && v <= high)) return false;
    *out = v;
    return true;
}

// Whole-text decimal parse for unsigned types, from 0 to high. Unlike strtod, from_chars skips no
// leading blanks, and for an unsigned type it takes no minus sign: "-1" is an error here and does
// not wrap to a huge number. A value too large for the type comes back as an error in ec.
template <typename Unsigned>
bool toUnsigned(std::string_view text, Unsigned high, Unsigned *out) {
    Unsigned v = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size() || v > high)
        return false;
    *out = v;
    return true;
}

}  // namespace

// The defaults and the speed range are written out here by hand, so a change to RunOptions or to
// the limits in parseOptions needs the same change in this text. The string is static: the caller
// must not free it.
const char *usageText() {
    return R"(usage: long_run [options]

Runs the whole FM chain on the simulated stack for a simulated duration: tavrin's RdsInit
over selvor over libFMS_API.so, a frequency change every few simulated seconds (now and then
a seek or a band change), errored blocks and garbage bytes in the RDS stream, a client
callback that is sometimes slow and now and then stalls the pump, the getters read from a
thread of their own, and a window that selvor posts every notification to, read late.
Samples RSS and open file descriptors, prints them as a table, then judges growth.

  --hours H            simulated hours (default 24)
  --speed N            RDS N times real time, 1 to 1000 (default 250)
  --seed N             seed of the simulated stack (default 1)
  --samples N          number of samples (default: one every 15 simulated minutes)
  --error-rate P       chance per block of an errored block (default 0.05)
  --garbage-rate P     chance per group of stray bytes before it (default 0.02)
  --dwell S            simulated seconds on each frequency (default 45; at x250 and more
                       the stack sends RDS in chunks of some 30 simulated seconds, the
                       first one a whole chunk after the tune, so a shorter dwell sees
                       little RDS)
  --warmup-minutes M   simulated warm-up (default 60)
  --warmup-wall S      wall-clock warm-up in seconds (default 125 with the window client,
                       0 without)
  --margin-kib K       allowed RSS growth (default 2048, or 2% of the warm-up peak if more)
  --late-ms MS         how late the window client reads its messages (default 2000, wall)
  --stall-ms MS        how long a stalled callback holds the pump (default 1500, wall)
  --stall-every H      simulated hours between stalls (default 2; 0: none)
  --no-window-client   register no window with selvor
  --no-rss-check       judge open file descriptors only (for very short runs)

Growth rule. Warm-up lasts until both the simulated and the wall-clock warm-up have passed:
selvor keeps each record it posted to a window for 120 s of wall time after the record left
its queue, however fast the RDS comes, so with the window client the memory it holds rises
for the first 120 s of wall time and is flat from then on. After warm-up the run fails when
the RSS of the last sample exceeds the warm-up maximum by more than the margin, when the
least-squares slope of RSS over the samples after warm-up projects more than the margin
across their span, or when any sample has more open file descriptors than the warm-up
maximum. Fewer than 10 samples after warm-up is a failure too (the run is too short to
judge). After RdsExit the open file descriptors must be back to their number before
RdsInit, and the chain must have stayed alive: groups and callbacks arriving between every
two samples, every frequency change answered.

Exit status: 0 passed; 1 growth, a stalled chain or a failed call; 2 bad command line.
)";
}

std::optional<RunOptions> parseOptions(int argc, char **argv, std::string *error) {
    RunOptions o;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        std::string_view value;
        bool hasValue = false;
        // Splits at the first equals sign: "--speed=1000" becomes the option "--speed" and the
        // value "1000". An empty value, as in "--speed=", still counts as given and is then
        // refused by the number parsers.
        if (const size_t eq = arg.find('=');
            arg.starts_with("--") && eq != std::string_view::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            hasValue = true;
        }
        // Sets a switch, or returns false when a value was attached to it, as in
        // "--no-rss-check=1".
        const auto flag = [&](bool *target) {
            if (hasValue) return false;
            *target = true;
            return true;
        };
        bool windowOff = false;
        bool rssOff = false;
        if (arg == "--help" || arg == "-h") {
            // Parsing goes on after the help option, so a bad option later on the line still makes
            // the whole call fail.
            o.help = true;
            continue;
        }
        if (arg == "--no-window-client" || arg == "--no-rss-check") {
            if (!flag(arg == "--no-window-client" ? &windowOff : &rssOff)) {
                *error = std::string(arg) + " takes no value";
                return std::nullopt;
            }
            if (windowOff) o.windowClient = false;
            if (rssOff) o.checkRss = false;
            continue;
        }
        if (!hasValue) {
            // This comes before the option's name is looked up: an unknown option in last place is
            // reported as needing a value, and as unknown only when a word follows it.
            if (i + 1 >= argc) {
                *error = std::string(arg) + " needs a value";
                return std::nullopt;
            }
            // Takes the next word whatever it looks like and steps past it. In "--hours --speed"
            // the value is "--speed", which then fails as a number.
            value = argv[++i];
        }
        bool ok = false;
        double stallEvery = 0;
        if (arg == "--hours") {
            // The lower bound is one simulated second, the upper one 365 days.
            ok = toNumber(value, 1.0 / 3600, 24 * 365, &o.hours);
        } else if (arg == "--speed") {
            ok = toNumber(value, 1, 1000, &o.speed);
        } else if (arg == "--seed") {
            ok = toUnsigned<uint32_t>(value, UINT32_MAX, &o.seed);
        } else if (arg == "--samples") {
            // The default 0, which asks for automatic spacing, cannot be given by hand: both 0 and
            // 1 are refused.
            ok = toUnsigned<uint32_t>(value, 100000, &o.samples) && o.samples >= 2;
        } else if (arg == "--error-rate") {
            ok = toNumber(value, 0, 1, &o.errorRate);
        } else if (arg == "--garbage-rate") {
            ok = toNumber(value, 0, 1, &o.garbageRate);
        } else if (arg == "--dwell") {
            ok = toNumber(value, 0, 3600, &o.dwellSeconds);
        } else if (arg == "--warmup-minutes") {
            ok = toNumber(value, 0, 24 * 60 * 365, &o.warmupMinutes);
        } else if (arg == "--warmup-wall") {
            ok = toNumber(value, 0, 24 * 3600, &o.warmupWallSeconds);
        } else if (arg == "--margin-kib") {
            ok = toUnsigned<uint64_t>(value, uint64_t{1} << 30, &o.marginKiB);
        } else if (arg == "--late-ms") {
            ok = toUnsigned<uint32_t>(value, 100000, &o.lateMs);
        } else if (arg == "--stall-ms") {
            ok = toUnsigned<uint32_t>(value, 100000, &o.stallMs);
        } else if (arg == "--stall-every") {
            ok = toNumber(value, 0, 24 * 365, &stallEvery);
            o.stallEveryHours = stallEvery;
        } else {
            *error = "unknown option " + std::string(arg) + " (see --help)";
            return std::nullopt;
        }
        if (!ok) {
            *error = "bad value for " + std::string(arg) + ": " + std::string(value);
            return std::nullopt;
        }
    }
    // A negative value means the option was not given, since the parser accepts nothing below 0.
    // It has to wait until the loop is done because --no-window-client may stand anywhere on the
    // line; an explicit "--warmup-wall 0" stays 0 even with the window client.
    if (o.warmupWallSeconds < 0) o.warmupWallSeconds = o.windowClient ? 125 : 0;
    return o;
}

}  // namespace long_run
