/*
 * Turns the command line into checked SignalOptions or one error message. parseSignalOptions walks
 * the arguments once, judging each value by itself with the small helpers, and station does the
 * same for the comma-separated settings of a station. Rules that involve several options wait for
 * check, which runs after the last argument because options may come in any order. sigmfBase is
 * used by the recording's writer to name its files.
 */
#include "signal_options.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>

namespace fmsignal {
namespace {

// Both limits are inclusive and in kHz, and apply to station carriers and to the recording's
// centre alike.
constexpr double kBandLowKHz = 76000;
constexpr double kBandHighKHz = 108000;
constexpr double kMhzBelow = 1000;  // smaller numbers are MHz, larger ones kHz
// Half a channel: a station's multiplex must fit inside the recording.
constexpr double kHalfChannelKHz = 100;
// The lowest rate still leaves room in check: half of 240 kHz less half a channel is 20 kHz either
// side of the centre.
constexpr uint32_t kLowestRateHz = 240000;
constexpr uint32_t kHighestRateHz = 3200000;

// Accepts a text only if strtod consumes all of it, so "12x" and an empty text give nothing, while
// "2.4e6" is valid. Infinity and NaN are refused, which lets callers compare the result without
// special cases.
std::optional<double> number(const std::string &text) {
    if (text.empty()) return std::nullopt;
    char *end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end == nullptr || *end != '\0' || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<uint32_t> frequencyKHz(const std::string &text) {
    const auto v = number(text);
    if (!v || *v <= 0) return std::nullopt;
    // Both 98.1 and 98100 give 98100. The rounding matters because 98.1 * 1000 need not be exact
    // in binary, and the cast below would cut a result just under the whole number to 98099.
    const double kHz = std::round(*v < kMhzBelow ? *v * 1000 : *v);
    if (kHz < kBandLowKHz || kHz > kBandHighKHz) return std::nullopt;
    return static_cast<uint32_t>(kHz);
}

// Prints one decimal for multiples of 100 kHz and three otherwise: 98100 gives "98.1", 98050 gives
// "98.050".
std::string mhz(uint32_t kHz) {
    std::string s = std::to_string(kHz / 1000) + "." + std::to_string(kHz % 1000 / 100);
    if (kHz % 100 != 0) s += std::to_string(kHz % 100 / 10) + std::to_string(kHz % 10);
    return s;
}

// Empty parts are kept, so "a,,b" gives three parts, and the result has at least one element even
// for an empty text. That is why station may read parts[0] without a test.
std::vector<std::string> split(const std::string &text, char at) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t end = text.find(at, start);
        // At the last part end is npos, and substr cuts the oversized length to the end of the
        // text.
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

// A missing number counts as out of range, so one test covers both cases, and callers may
// dereference the value once it passes.
bool inRange(std::optional<double> v, double low, double high) {
    return v && *v >= low && *v <= high;
}

bool tone(std::optional<double> v) {
    return v && (*v == 0 || (*v >= 20 && *v <= 15000));
}

// The log path ends at the first comma and so cannot contain one. A setting given twice keeps its
// last value. A missing freq is not an error here, because a multiplex needs no carrier; check
// demands it for a recording.
std::optional<StationSetting> station(const std::string &text, std::string *error) {
    const std::vector<std::string> parts = split(text, ',');
    StationSetting s;
    s.groupLog = parts[0];
    if (s.groupLog.empty()) {
        *error = "--station " + text + ": the group log comes first";
        return std::nullopt;
    }
    for (size_t i = 1; i < parts.size(); ++i) {
        // Without '=' the whole part is the key and the value is empty, which every known setting
        // then refuses. A trailing comma yields an empty key and ends as an unknown setting.
        const size_t eq = parts[i].find('=');
        const std::string key = parts[i].substr(0, eq);
        const std::string value = eq == std::string::npos ? "" : parts[i].substr(eq + 1);
        // Parsed before the key is known; freq ignores it and parses the text again by its own MHz
        // or kHz rule.
        const auto v = number(value);
        bool ok = true;
        if (key == "freq") {
            const auto f = frequencyKHz(value);
            ok = f.has_value();
            if (ok) s.frequencyKHz = *f;
        } else if (key == "cn") {
            ok = inRange(v, -10, 100);
            if (ok) s.cnDb = *v;
        } else if (key == "left" || key == "right") {
            ok = tone(v);
            if (ok) (key == "left" ? s.leftHz : s.rightHz) = *v;
        } else if (key == "preemphasis") {
            ok = v && (*v == 50 || *v == 75);
            if (ok) s.preemphasisUs = *v;
        } else {
            *error = "--station ";
            *error += text;
            *error += ": unknown setting \"";
            *error += key;
            *error += "\" (freq, cn, left, right, preemphasis)";
            return std::nullopt;
        }
        if (!ok) {
            // Must have a row for each key handled above, or the message would end after "is not".
            static const char *const kWhat[][2] = {
                {"freq", "a frequency in 76.0-108.0 MHz (MHz or kHz)"},
                {"cn", "dB from -10 to 100"},
                {"left", "0 (silence) or 20 to 15000 Hz"},
                {"right", "0 (silence) or 20 to 15000 Hz"},
                {"preemphasis", "50 or 75 (us)"}};
            std::string want;
            for (const auto &w : kWhat)
                if (key == w[0]) want = w[1];
            *error = "--station ";
            *error += text;
            *error += ": ";
            *error += key;
            *error += "=";
            *error += value;
            *error += " is not ";
            *error += want;
            return std::nullopt;
        }
    }
    return s;
}

// Takes the options by non-const reference because it fills in the centre when none was given. The
// order of the tests matters: the multiplex case returns before any rule about output path,
// frequency or rate is applied.
bool check(SignalOptions &o, std::string *error) {
    if (o.stations.empty()) {
        *error = "no station: give at least one --station LOG,freq=MHZ";
        return false;
    }
    if (!o.mpxWav.empty()) {
        // An output path beside --mpx is refused, since only one of the two files would be
        // written.
        if (o.stations.size() != 1 || !o.output.empty()) {
            *error = "--mpx writes the multiplex of one station and nothing else";
            return false;
        }
        return true;
    }
    if (o.output.empty()) {
        *error = "no output: give the recording's path (or --mpx FILE.wav)";
        return false;
    }
    // Starting at opposite extremes lets the first station set both ends.
    uint32_t low = UINT32_MAX, high = 0;
    for (const StationSetting &s : o.stations) {
        if (s.frequencyKHz == 0) {
            *error = "--station " + s.groupLog + ": no frequency (freq=MHZ)";
            return false;
        }
        low = std::min(low, s.frequencyKHz);
        high = std::max(high, s.frequencyKHz);
    }
    // Zero stands for "not given", which --centre itself cannot produce. The middle is rounded
    // down to a multiple of 100 kHz: stations at 98100 and 98400 have their middle at 98250 and
    // get the centre 98200.
    if (o.centreKHz == 0) o.centreKHz = (low + high) / 2 / 100 * 100;
    // At 2400000 samples a second this is 1200 - 100 = 1100 kHz either side, so with a centre of
    // 98200 a station may lie from 97100 to 99300.
    const double halfKHz = o.rateHz / 2000.0 - kHalfChannelKHz;
    for (const StationSetting &s : o.stations) {
        const double away = std::fabs(double(s.frequencyKHz) - o.centreKHz);
        if (away > halfKHz) {
            // Truncated, so that the range in the message is never wider than the one tested.
            const auto half = static_cast<uint32_t>(halfKHz);
            *error = "the station at " + mhz(s.frequencyKHz) +
                     " MHz lies outside the recording, which has room for stations from " +
                     mhz(o.centreKHz - half) + " to " + mhz(o.centreKHz + half) + " MHz";
            return false;
        }
    }
    // The bound scales with the rate: 600 kHz at 2400000 samples a second, and exactly a quarter
    // is still accepted.
    if (std::fabs(o.offsetHz) > o.rateHz / 4.0) {
        *error = "--offset beyond a quarter of the rate";
        return false;
    }
    return true;
}

}  // namespace

std::optional<SignalOptions> parseSignalOptions(const std::vector<std::string> &args,
                                                std::string *error) {
    SignalOptions o;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        std::optional<std::string> inlineValue;
        // Only the first '=' separates name and value, so "--station=LOG,freq=98.1" keeps the rest
        // whole. The test for the leading dashes leaves an output path containing '=' intact.
        if (arg.rfind("--", 0) == 0 && arg.find('=') != std::string::npos) {
            inlineValue = arg.substr(arg.find('=') + 1);
            arg = arg.substr(0, arg.find('='));
        }
        // Without an inline value this takes the next argument and moves the loop index past it,
        // so it must be called only once per option. The next argument is taken whatever it looks
        // like, which is what lets "--offset -5000" work.
        auto value = [&]() -> std::optional<std::string> {
            if (inlineValue) return inlineValue;
            if (i + 1 >= args.size()) return std::nullopt;
            return args[++i];
        };
        // Returns nullopt so that a branch can report and leave in one statement. arg no longer
        // holds an inline value here, so the message starts with the bare option name.
        auto fail = [&](const std::string &why) {
            *error = arg;
            *error += ": ";
            *error += why;
            return std::nullopt;
        };
        if (arg == "-h" || arg == "--help") {
            o.help = true;
            // Returns before check, so help works without a station or output. Arguments after it
            // are not looked at, but a mistake before it is still reported.
            return o;
        }
        if (arg.rfind("--", 0) != 0) {
            if (!o.output.empty()) {
                *error = "one output only: " + o.output + " and " + arg;
                return std::nullopt;
            }
            o.output = arg;
            continue;
        }
        // Looked up before the value is fetched, so an unknown option is called unknown even when
        // it comes last. Keep this list in step with the branches below: a name listed without a
        // branch would be accepted and its value ignored.
        static const char *const kOptions[] = {"--station", "--centre", "--center", "--rate",
                                               "--seconds", "--format", "--offset", "--ppm",
                                               "--fading",  "--seed",   "--mpx"};
        if (std::find(std::begin(kOptions), std::end(kOptions), arg) == std::end(kOptions)) {
            *error = "unknown option " + arg + " (fm_signal --help)";
            return std::nullopt;
        }
        const std::optional<std::string> v = value();
        if (!v) return fail("needs a value");
        // Empty for values that are not numbers, such as a station or a format; each numeric
        // branch tests it before use.
        const std::optional<double> n = number(*v);
        if (arg == "--station") {
            auto s = station(*v, error);
            // station has already written the message.
            if (!s) return std::nullopt;
            o.stations.push_back(*s);
        } else if (arg == "--centre" || arg == "--center") {
            const auto f = frequencyKHz(*v);
            if (!f) return fail(*v + " is not a frequency in 76.0-108.0 MHz");
            o.centreKHz = *f;
        } else if (arg == "--rate") {
            // Comparing with floor refuses fractions but lets 2.4e6 through, and the range test
            // first makes the dereference and the later cast valid.
            if (!inRange(n, kLowestRateHz, kHighestRateHz) || *n != std::floor(*n))
                return fail(*v + " is not a whole number of Hz from 240000 to 3200000");
            o.rateHz = static_cast<uint32_t>(*n);
        } else if (arg == "--seconds") {
            // Zero is excluded and 3600 included, which inRange with its two inclusive ends cannot
            // express.
            if (!n || !(*n > 0 && *n <= 3600)) return fail(*v + " is not 0 to 3600 seconds");
            o.seconds = *n;
        } else if (arg == "--format") {
            if (*v == "cu8") {
                o.format = IqFormat::Cu8;
            } else if (*v == "ci16_le") {
                o.format = IqFormat::Ci16Le;
            } else if (*v == "cf32_le") {
                o.format = IqFormat::Cf32Le;
            } else if (*v == "raw") {
                o.format = IqFormat::RawCu8;
            } else {
                return fail(*v + " is not cu8, ci16_le, cf32_le or raw");
            }
        } else if (arg == "--offset") {
            if (!n) return fail(*v + " is not a number of Hz");
            o.offsetHz = *n;
        } else if (arg == "--ppm") {
            if (!inRange(n, -1000, 1000)) return fail(*v + " is not -1000 to 1000 ppm");
            o.ppm = *n;
        } else if (arg == "--fading") {
            const std::vector<std::string> parts = split(*v, ',');
            std::optional<double> d, g, f;
            // With any other number of parts the three values stay empty, and the range test below
            // refuses them with the same message. "20,-6,5" means 20 us, -6 dB and 5 Hz.
            if (parts.size() == 3) {
                d = number(parts[0]);
                g = number(parts[1]);
                f = number(parts[2]);
            }
            if (!inRange(d, 0, 1e6) || !inRange(g, -60, 0) || !inRange(f, -1000, 1000))
                return fail(*v +
                            " is not DELAY_US,GAIN_DB,DOPPLER_HZ (0-1e6 us, -60-0 dB, "
                            "-1000-1000 Hz)");
            o.fading = sdr::TwoPathFading{*d, *g, *f};
        } else if (arg == "--seed") {
            // The upper limit is exact in a double, so the cast cannot overflow.
            if (!inRange(n, 0, UINT32_MAX) || *n != std::floor(*n))
                return fail(*v + " is not a whole number from 0 to 4294967295");
            o.seed = static_cast<uint32_t>(*n);
        } else if (arg == "--mpx") {
            o.mpxWav = *v;
        }
    }
    // Runs once everything is known, and may still set the centre in o before it is returned.
    if (!check(o, error)) return std::nullopt;
    return o;
}

// Removes one SigMF extension if the name ends in it; other names come back unchanged. The strict
// size comparison leaves a name that consists of the extension alone as it is, so a non-empty path
// never yields an empty base.
std::string sigmfBase(const std::string &output) {
    for (const char *ext : {".sigmf-meta", ".sigmf-data"}) {
        const std::string e = ext;
        if (output.size() > e.size() && output.compare(output.size() - e.size(), e.size(), e) == 0)
            return output.substr(0, output.size() - e.size());
    }
    return output;
}

// The ranges in this text are written out by hand, so a change to a limit or option above has to
// be repeated here and in the error messages.
std::string usageText() {
    return "Usage: fm_signal [OPTIONS] --station STATION [--station STATION ...] OUTPUT\n"
           "       fm_signal --mpx FILE.wav [--seconds S] --station STATION\n"
           "\n"
           "Writes what an antenna would bring: FM stations that send the RDS groups of\n"
           "captured group logs, with a stereo tone each, as an I/Q recording that the\n"
           "software radio plays (fmradio --source OUTPUT.sigmf-meta).\n"
           "\n"
           "STATION is LOG,freq=MHZ[,cn=DB][,left=HZ][,right=HZ][,preemphasis=US]:\n"
           "  LOG               a group log (RDS Spy .spy, RDS Surveyor .rds, or lines of\n"
           "                    four hex blocks); its complete groups are sent in a loop\n"
           "  freq=MHZ          the carrier, 76.0-108.0 MHz (MHz or kHz)\n"
           "  cn=DB             carrier to noise in 200 kHz (default 30)\n"
           "  left=HZ,right=HZ  the tone on each side, 0 for silence (default 1000, 3000)\n"
           "  preemphasis=US    50 or 75 (default 50)\n"
           "\n"
           "The recording:\n"
           "  OUTPUT            OUTPUT.sigmf-meta and OUTPUT.sigmf-data (OUTPUT may end in\n"
           "                    .sigmf-meta); with --format raw the file OUTPUT itself\n"
           "  --centre MHZ      its centre (default: the middle of the stations)\n"
           "  --rate HZ         samples a second, 240000-3200000 (default 2400000)\n"
           "  --seconds S       its length (default 10); a player loops it\n"
           "  --format F        cu8 (default), ci16_le, cf32_le, or raw: unsigned 8-bit I/Q\n"
           "                    without metadata, as rtl_sdr writes it\n"
           "The air and the dongle:\n"
           "  --offset HZ       the tuner's error: the band arrives shifted by HZ\n"
           "  --ppm N           the converter's clock runs fast by N ppm (-1000 to 1000)\n"
           "  --fading D,G,F    a second path: delay D us, gain G dB (<= 0), Doppler F Hz\n"
           "  --seed N          the noise's seed (default 1)\n"
           "Instead of a recording:\n"
           "  --mpx FILE.wav    the one station's multiplex alone (240 kHz, 32-bit float,\n"
           "                    1.0 = 75 kHz deviation)\n"
           "  -h, --help        show this help\n"
           "\n"
           "An option's value may also follow '=': --seconds=3.\n";
}

}  // namespace fmsignal
