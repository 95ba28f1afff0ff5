/*
 * Turns the words of the command line into an Options value, or into a one-line message when they
 * do not fit together. parseOptions goes through the words once, checking and storing each
 * option's value as it comes and setting aside the words that are not options; only then does it
 * read the command and test the stored options against it, so options may stand before or after
 * the command. The number helpers build on parseNumber and answer bad text with an empty optional,
 * leaving the message to their caller. The first error found ends the parsing.
 */
#include "options.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "iq_input.hpp"
#include "mpx_input.hpp"

namespace fmradio {
namespace {

// Both ends belong to the band: 76000 and 108000 themselves are accepted. The error messages and
// usageText spell these limits out as text, so a change here has to be made there too.
constexpr uint32_t kLowestKHz = 76000;
constexpr uint32_t kHighestKHz = 108000;
// Steps are counted from zero: 99550 is a multiple of 50 and passes, 99530 leaves 30 and is
// refused.
constexpr uint32_t kRasterKHz = 50;
// Exactly 1000 counts as kHz. The split is unambiguous because the accepted values lie far from it
// on both sides: at most 150 as MHz, at least 50000 as kHz.
constexpr double kMhzBelow = 1000.0;  // smaller numbers are MHz, larger ones kHz
constexpr double kMaxSpeed = 1000.0;

// The whole text must be one finite number. strtod stops at the first character it cannot use, so
// "99.5x" leaves end on the x and is refused; "inf", "nan" and an overflowing "1e999" fail the
// isfinite test. Leading blanks, a sign and an exponent do pass, so callers check the range and,
// where it matters, the characters.
std::optional<double> parseNumber(const std::string &text) {
    // Without this test an empty text would come back as 0: strtod converts nothing and leaves end
    // on the terminating zero, which looks like success below.
    if (text.empty()) return std::nullopt;
    char *end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end == nullptr || *end != '\0' || !std::isfinite(v)) return std::nullopt;
    return v;
}

// A rate in Hz from lowest to highest, also as rtl_fm takes it: "171000", "171k", "2.4M".
std::optional<double> parseRate(std::string text, double lowest = kLowestMpxRateHz,
                                double highest = kHighestMpxRateHz) {
    // A single suffix letter sets the factor: "2.4M" becomes 2.4 times 1e6, 2400000 Hz. A small m
    // is no suffix and stays in the text, where parseNumber refuses it.
    double unit = 1.0;
    // The empty test comes first because back() must not be called on an empty string.
    if (!text.empty() && (text.back() == 'k' || text.back() == 'K' || text.back() == 'M')) {
        unit = text.back() == 'M' ? 1e6 : 1e3;
        text.pop_back();
    }
    // A bare "k" is an empty text by now and is refused here like any other non-number.
    const auto v = parseNumber(text);
    // The limits apply to the rate in Hz, after the factor, and both are included.
    if (!v || *v * unit < lowest || *v * unit > highest) return std::nullopt;
    return *v * unit;
}

// The centre of a raw I/Q recording: MHz ("97.85") or kHz ("97850"), to the Hz, 50 to 150 MHz
// (a dongle may be tuned beside the band's edge stations).
constexpr double kLowestCentreHz = 50e6;
constexpr double kHighestCentreHz = 150e6;
// "97.85" and "97850" both give 97850000. A centre written in Hz is refused, not misread: 97850000
// is taken as kHz and lands far above the upper limit.
std::optional<uint32_t> parseCentre(const std::string &text) {
    const auto v = parseNumber(text);
    if (!v) return std::nullopt;
    const double hz = *v < kMhzBelow ? *v * 1e6 : *v * 1e3;
    if (hz < kLowestCentreHz || hz > kHighestCentreHz) return std::nullopt;
    // Rounds instead of casting directly, since the product may fall a hair below the whole number
    // and a cast would then lose 1 Hz. The range test above keeps the result well inside 32 bits.
    return static_cast<uint32_t>(std::lround(hz));
}

// decode's I/Q options against each other and the file.
bool checkIqOptions(const Options &o, std::string *error) {
    // Past this test the rate and the centre are either both given or both missing, so the tests
    // below need to look at the rate only.
    if (o.iqRateHz.has_value() != o.iqCentreHz.has_value()) {
        *error = "a raw I/Q recording needs both --iq-rate HZ and --centre MHZ";
        return false;
    }
    if (o.iqRateHz && o.mpxRateHz) {
        *error = "--iq-rate is for raw I/Q, --mpx-rate for raw multiplex: give one";
        return false;
    }
    // Refused rather than letting one win: the rate and centre of the command line could
    // contradict those the recording names.
    if (o.iqRateHz && isSigmfName(o.decodeFile)) {
        *error =
            "a SigMF recording names its rate and centre: give it without --iq-rate and "
            "--centre";
        return false;
    }
    if (isIqInput(o) && o.decodeFile == "-") {
        *error = "an I/Q recording is read from a file, not standard input";
        return false;
    }
    // Comes after the pairing test, so a --freq with only one of --iq-rate and --centre gets the
    // message about the missing half first.
    if (o.iqStationKHz && !isIqInput(o)) {
        *error =
            "--freq picks a station of an I/Q recording: FILE.sigmf-meta, or raw cu8 with "
            "--iq-rate and --centre";
        return false;
    }
    return true;
}

}  // namespace

// Goes from text to a kHz value on the raster in one direction of narrowing: allowed characters,
// number, unit, whole kHz, band, raster. It serves listen and live as well as decode's --freq, so
// all three accept the same spellings.
std::optional<uint32_t> parseFrequency(const std::string &text) {
    // Digits and points only: this shuts out the signs, blanks, exponents and hexadecimal numbers
    // that strtod would accept. A second point, as in "99.5.1", gets through here but stops strtod
    // early, so parseNumber refuses it.
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos)
        return std::nullopt;
    const auto v = parseNumber(text);
    if (!v) return std::nullopt;
    // "99.5" is multiplied to 99500; "99500" is kHz already and stays as it is.
    const double kHz = *v < kMhzBelow ? *v * 1000.0 : *v;
    const double rounded = std::round(kHz);
    // A decimal fraction times 1000 may miss the whole number by a tiny binary error, which the
    // tolerance forgives. A real fraction of a kHz is not rounded away: "99.5005" gives 99500.5
    // and is refused.
    if (std::fabs(kHz - rounded) > 1e-6) return std::nullopt;
    // Has to stand before the cast: converting a double too large for uint32_t is undefined
    // behaviour.
    if (rounded < kLowestKHz || rounded > kHighestKHz) return std::nullopt;
    const auto f = static_cast<uint32_t>(rounded);
    if (f % kRasterKHz != 0) return std::nullopt;
    return f;
}

// The limits in this text are written by hand, not built from the constants the parser checks
// with, so both have to be kept in step. Neighbouring string literals join into one, which is why
// each line carries its own "\n".
std::string usageText() {
    return "Usage: fmradio [OPTIONS] COMMAND\n"
           "\n"
           "An FM radio on the command line: selvor drives the receiver, tavrin decodes RDS.\n"
           "Without hardware it runs on the simulated stack and its built-in stations.\n"
           "\n"
           "Commands:\n"
           "  scan                seek through 76.0-108.0 MHz and print a table of the\n"
           "                      stations found, with their RDS\n"
           "  listen FREQ         tune to FREQ and print every decoded change (PS, radiotext,\n"
           "                      clock time, PTY, TP/TA, group types) until Ctrl-C\n"
           "  live [FREQ]         a full-screen radio: Up/k seek up, Down/j seek down,\n"
           "                      +/- volume, m mute, q quit\n"
           "  decode FILE|-       decode a group log (RDS Spy .spy, RDS Surveyor .rds, or lines\n"
           "                      of four hex blocks, ---- for a missing one) or a recording\n"
           "                      of the FM multiplex (a WAV file, or raw with --mpx-rate) or\n"
           "                      an I/Q recording of the band (FILE.sigmf-meta, or raw cu8\n"
           "                      with --iq-rate and --centre; its station by --freq) as\n"
           "                      fast as it reads, with the events of listen; - reads\n"
           "                      standard input\n"
           "\n"
           "FREQ is in MHz (99.5) or kHz (99500).\n"
           "\n"
           "Options:\n"
           "  --json              line-delimited JSON, one object per event or station\n"
           "  --seconds N         listen: stop after N seconds\n"
           "  --whole-rt          scan: stay on each station up to 10 s more for its whole\n"
           "                      radiotext (without it, 4 group times after the name)\n"
           "  --stations FILE     stations of the simulated stack from FILE (JSON)\n"
           "  --speed N           RDS of the simulated stack N times faster (1 to 1000)\n"
           "  --groups            listen: print each group received (hex; JSON with --json)\n"
           "  --log FILE          listen: record the groups received as an RDS Spy log\n"
           "  --timestamp         decode: the log's time stamps (a recording's seconds) on the\n"
           "                      events\n"
           "  --mpx-rate HZ       decode: FILE is raw FM multiplex, 16-bit little-endian at HZ\n"
           "                      samples a second (171000 or 171k, at least 128k), as\n"
           "                      rtl_fm -M fm -s 171k writes it\n"
           "  --freq FREQ         decode: the station of an I/Q recording; without it the\n"
           "                      recording's centre, where it covers one channel only\n"
           "  --iq-rate HZ        decode: FILE is raw unsigned 8-bit I/Q (cu8) as rtl_sdr\n"
           "                      writes it, at HZ samples a second (2400000 or 2.4M, at least\n"
           "                      250k); with --centre\n"
           "  --centre MHZ        decode: the frequency at the middle of a raw I/Q recording\n"
           "                      (97.85), as rtl_sdr -f was given it\n"
           "  --rbds              read stations the North American way (RBDS): PTY names\n"
           "                      of its table, call letters from the PI; without it only\n"
           "                      stations whose ECC names the USA, Canada or Mexico\n"
           "  --stack STACK       the FM stack: sim (the simulator), v4l2 (a Linux radio\n"
           "                      device), sdr (the software radio) or the path of a\n"
           "                      libFMS_API.so; without it the one selvor finds (README:\n"
           "                      \"Finding the stack\")\n"
           "  --device PATH       the V4L2 radio device (/dev/radio1); implies --stack v4l2\n"
           "  --source SOURCE     the software radio's source: rtlsdr[:INDEX][,gain=auto|DB]\n"
           "                      [,ppm=N], rtl_tcp:HOST:PORT, FILE.sigmf-meta or\n"
           "                      raw:FILE,rate=R,centre=HZ; implies --stack sdr\n"
           "  --audio FILE.wav    the software radio's sound into a WAV file (off: none;\n"
           "                      without it the default sound device); implies --stack sdr\n"
           "  --debug             show the debug lines of selvor and tavrin on stderr\n"
           "  --version           show the version of fmradio\n"
           "  -h, --help          show this help\n"
           "\n"
           "An option's value may also follow '=': --stations=FILE.\n"
           "\n"
           "Output:\n"
           "  scan lists a station once its name is confirmed and a short grace for the\n"
           "  radiotext has passed; a radiotext that did not arrive whole by then is shown\n"
           "  as far as it came, marked \"(partial)\" (JSON: \"rt_partial\": true).\n"
           "  TP/TA: \"TP/--\" a traffic programme, \"TP/TA\" a traffic announcement now,\n"
           "  \"EON\" (TP off, TA on) no announcement: the station carries EON information about\n"
           "  another station's traffic announcements (JSON \"traffic\": none, tp,\n"
           "  announcement, eon; \"tp\" and \"ta\" are the flags as sent).\n"
           "  PS and radiotext are the confirmed ones, read through the RDS character table\n"
           "  (UTF-8 in JSON). An AF list that has not reached its announced number is\n"
           "  marked \"(incomplete)\" (JSON: \"af_complete\": false).\n"
           "  JSON also carries pty_table, pty_name, ptyn, af, af_complete, country,\n"
           "  language, call_letters, other_networks, rt_plus, block_error_rate and\n"
           "  clock_utc (the README describes each).\n"
           "\n"
           "Errors give the error number, its name and its meaning, for example\n"
           "  fmradio: cannot open the FM session: 110 FM_ERROR_OPEN_FAILED (no FM stack:\n"
           "  libFMS_API.so was not found on the library path)\n"
           "\n"
           "Exit status: 0 success, also a listen or scan ended by Ctrl-C; 1 the radio failed\n"
           "(no FM stack or one that does not load, power-on, a tune or seek the stack\n"
           "refused or answered as failed, a bad station file, standard output not\n"
           "writable, a log or recording decode cannot read, a --freq outside the I/Q\n"
           "recording); 2 bad command line.\n";
}

// The first literal is made a std::string because + cannot join two plain literals;
// FMRADIO_VERSION is a macro defined outside this source.
std::string versionText() {
    return std::string("fmradio ") + FMRADIO_VERSION + "\n";
}

// *error is written only on failure. Because the command is known only after the loop, a value's
// form is judged inside the loop and its fit with the command after it.
std::optional<Options> parseOptions(const std::vector<std::string> &args, std::string *error) {
    Options o;
    std::vector<std::string> words;
    std::optional<std::string> inlineValue;  // the part after '=' of the word in hand
    // Fetches the value of the option in hand, either the part after '=' or the next word. It
    // moves the loop's index past a word it takes, so that word is not read again as an option or
    // command. The next word is taken whatever it looks like: "--stations --json" makes "--json"
    // the file name.
    auto valueOf = [&](size_t *i, const std::string &name) -> std::optional<std::string> {
        // exchange hands the value over and empties the variable in one step, so it cannot be used
        // twice.
        if (inlineValue) return std::exchange(inlineValue, std::nullopt);
        if (*i + 1 >= args.size()) {
            *error = "option " + name + " needs a value";
            return std::nullopt;
        }
        return args[++*i];
    };
    for (size_t i = 0; i < args.size(); ++i) {
        std::string a = args[i];
        // valueOf sees this variable by reference, so each word has to start without the value of
        // an earlier one.
        inlineValue.reset();
        // Only words beginning with "--" are split, so a file name with an '=' in it stays whole.
        // The cut is at the first '=': "--source=raw:FILE,rate=R" keeps "raw:FILE,rate=R" as its
        // value.
        if (const size_t eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = a.substr(eq + 1);
            a.resize(eq);
            // Lists the options that take a value. A new one must be added here as well as to the
            // chain below, or its '=' form is refused while the two-word form works. An unknown
            // option written with '=' ends here too, with this message.
            if (a != "--stations" && a != "--speed" && a != "--seconds" && a != "--log" &&
                a != "--stack" && a != "--device" && a != "--source" && a != "--audio" &&
                a != "--mpx-rate" && a != "--freq" && a != "--iq-rate" && a != "--centre") {
                *error = "option " + a + " takes no value";
                return std::nullopt;
            }
        }
        // Help and version return at once, so later words and the checks after the loop no longer
        // matter; an error in an earlier word has already ended the parsing.
        if (a == "-h" || a == "--help") {
            o.command = Command::Help;
            return o;
        } else if (a == "--version") {
            o.command = Command::Version;
            return o;
        } else if (a == "--json") {
            o.json = true;
        } else if (a == "--debug") {
            o.debug = true;
        } else if (a == "--rbds") {
            o.rbds = true;
        } else if (a == "--whole-rt") {
            o.wholeRadioText = true;
        } else if (a == "--stations") {
            auto v = valueOf(&i, a);
            if (!v) return std::nullopt;
            // "--stations=" gives an empty value. An empty stationsFile means that the option was
            // not given, so storing it would drop the option without a word.
            if (v->empty()) {
                *error = "option --stations needs a file name";
                return std::nullopt;
            }
            o.stationsFile = *v;
        } else if (a == "--speed") {
            auto v = valueOf(&i, a);
            if (!v) return std::nullopt;
            auto n = parseNumber(*v);
            // The test of n comes first, since an empty optional must not be dereferenced. 1 and
            // 1000 are both allowed.
            if (!n || *n < 1.0 || *n > kMaxSpeed) {
                *error = "bad speed \"" + *v + "\": give a number from 1 to 1000";
                return std::nullopt;
            }
            o.speed = *n;
        } else if (a == "--seconds") {
            auto v = valueOf(&i, a);
            if (!v) return std::nullopt;
            auto n = parseNumber(*v);
            // Fractions such as 0.5 are fine; zero and negative numbers are not.
            if (!n || *n <= 0.0) {
                *error = "bad number of seconds \"" + *v + "\"";
                return std::nullopt;
            }
            o.seconds = *n;
        } else if (a == "--groups" || a == "--timestamp" || a == "--log") {
            // Group logs in and out.
            if (a == "--groups") o.groups = true;
            if (a == "--timestamp") o.timestamp = true;
            // Of the three options in this branch only --log may call valueOf; for --groups or
            // --timestamp the call would swallow the next word.
            if (a == "--log") {
                auto v = valueOf(&i, a);
                if (!v) return std::nullopt;
                if (v->empty()) {
                    *error = "option --log needs a file name";
                    return std::nullopt;
                }
                o.logFile = *v;
            }
        } else if (a == "--mpx-rate") {
            auto v = valueOf(&i, a);
            if (!v) return std::nullopt;
            // Uses parseRate's default limits, those of the multiplex. The rate stays a double, so
            // a fractional one is kept.
            o.mpxRateHz = parseRate(*v);
            if (!o.mpxRateHz) {
                *error = "bad MPX rate \"" + *v +
                         "\": give the samples a second of the raw recording, 128000 (128k) to "
                         "10000000 (10M)";
                return std::nullopt;
            }
        } else if (a == "--freq" || a == "--iq-rate" || a == "--centre") {
            // decode of an I/Q recording.
            auto v = valueOf(&i, a);
            if (!v) return std::nullopt;
            if (a == "--freq") {
                o.iqStationKHz = parseFrequency(*v);
                if (!o.iqStationKHz) {
                    *error = "bad frequency \"" + *v +
                             "\": give MHz (99.5) or kHz (99500) from 76.0 to 108.0 MHz";
                    return std::nullopt;
                }
            } else if (a == "--iq-rate") {
                const auto rate = parseRate(*v, kLowestIqRateHz, kHighestIqRateHz);
                // The rate is stored as an integer, so a fraction is refused instead of rounded:
                // 250000.5 fails, while the tiny error a product like 2.4 times 1e6 may carry
                // passes.
                if (!rate || std::fabs(*rate - std::round(*rate)) > 1e-6) {
                    *error = "bad I/Q rate \"" + *v +
                             "\": give the samples a second of the raw recording, a whole "
                             "number from 250000 (250k) to 10000000 (10M)";
                    return std::nullopt;
                }
                o.iqRateHz = static_cast<uint32_t>(std::lround(*rate));
            } else {
                o.iqCentreHz = parseCentre(*v);
                if (!o.iqCentreHz) {
                    *error = "bad centre \"" + *v +
                             "\": give the raw recording's centre in MHz (97.85), 50 to 150";
                    return std::nullopt;
                }
            }
        } else if (a == "--stack" || a == "--device" || a == "--source" || a == "--audio") {
            // The stack's choice.
            auto v = valueOf(&i, a);
            if (!v) return std::nullopt;
            // An empty string in these four fields means "not given" to the checks after the loop,
            // so an empty value would slip past them.
            if (v->empty()) {
                *error = "option " + a + " needs a value";
                return std::nullopt;
            }
            (a == "--stack"    ? o.stack
             : a == "--device" ? o.device
             : a == "--source" ? o.source
                               : o.audio) = *v;
        } else if (a.size() > 1 && a[0] == '-') {
            *error = "unknown option " + a;
            return std::nullopt;
        } else {
            // A lone "-" arrives here because the branch above wants more than one character;
            // decode reads it as standard input.
            words.push_back(a);
        }
    }
    if (words.empty()) {
        *error = "no command given (scan, listen FREQ, live or decode FILE)";
        return std::nullopt;
    }
    const std::string &cmd = words[0];
    // Counts the command itself, so 1 means no operand and 2 means one.
    size_t maxWords = 1;
    if (cmd == "scan") {
        o.command = Command::Scan;
    } else if (cmd == "listen" || cmd == "live") {
        o.command = cmd == "listen" ? Command::Listen : Command::Live;
        maxWords = 2;
        // live without a frequency matches neither this branch nor the next and leaves
        // frequencyKHz empty.
        if (words.size() >= 2) {
            o.frequencyKHz = parseFrequency(words[1]);
            if (!o.frequencyKHz) {
                *error = "bad frequency \"" + words[1] +
                         "\": give MHz (99.5) or kHz (99500) from 76.0 to 108.0 MHz";
                return std::nullopt;
            }
        } else if (o.command == Command::Listen) {
            *error = "listen needs a frequency, for example: fmradio listen 99.5";
            return std::nullopt;
        }
    } else if (cmd == "decode") {
        o.command = Command::Decode;
        maxWords = 2;
        if (words.size() < 2) {
            *error =
                "decode needs a group log or a recording, for example: fmradio decode "
                "station.spy";
            return std::nullopt;
        }
        o.decodeFile = words[1];
        if (!o.stationsFile.empty() || o.speed) {
            *error = "decode plays the log itself: --stations and --speed go with the radio";
            return std::nullopt;
        }
    } else {
        *error = "unknown command \"" + cmd + "\" (scan, listen FREQ, live or decode FILE)";
        return std::nullopt;
    }
    // Names the first word too many: for "scan 99.5" maxWords is 1 and words[1] is reported.
    if (words.size() > maxWords) {
        *error = "unexpected argument \"" + words[maxWords] + "\"";
        return std::nullopt;
    }
    // --device alone is enough, as it implies its stack; only a --stack that says something else
    // contradicts it.
    if (!o.device.empty() && !o.stack.empty() && o.stack != "v4l2") {
        *error = "--device goes with the V4L2 stack (--stack v4l2)";
        return std::nullopt;
    }
    // The same rule for the software radio. When both options are given the message names
    // --source.
    if ((!o.source.empty() || !o.audio.empty()) && !o.stack.empty() && o.stack != "sdr") {
        *error = std::string(o.source.empty() ? "--audio" : "--source") +
                 " goes with the software radio (--stack sdr)";
        return std::nullopt;
    }
    // Reached with a conflict only when --stack is missing: with any stack named, one of the two
    // tests above has already refused the pair.
    if ((!o.source.empty() || !o.audio.empty()) && !o.device.empty()) {
        *error = "--device goes with the V4L2 stack, --source and --audio with the software radio";
        return std::nullopt;
    }
    // From here on an option that belongs to one command is refused with the others, so that it is
    // not silently ignored.
    if (o.seconds && o.command != Command::Listen) {
        *error = "--seconds goes with listen";
        return std::nullopt;
    }
    if ((o.groups || !o.logFile.empty()) && o.command != Command::Listen) {
        *error = std::string(o.groups ? "--groups" : "--log") + " goes with listen";
        return std::nullopt;
    }
    if (o.wholeRadioText && o.command != Command::Scan) {
        *error = "--whole-rt goes with scan";
        return std::nullopt;
    }
    if (o.mpxRateHz && o.command != Command::Decode) {
        *error = "--mpx-rate goes with decode";
        return std::nullopt;
    }
    if (o.timestamp && o.command != Command::Decode) {
        *error = "--timestamp goes with decode";
        return std::nullopt;
    }
    // One option is enough to fail for another command; the message names the first one set, in
    // the order --freq, --iq-rate, --centre.
    if ((o.iqStationKHz || o.iqRateHz || o.iqCentreHz) && o.command != Command::Decode) {
        *error = std::string(o.iqStationKHz ? "--freq"
                             : o.iqRateHz   ? "--iq-rate"
                                            : "--centre") +
                 " goes with decode";
        return std::nullopt;
    }
    // Runs last, so a wrong command or a stray word is reported before the finer I/Q rules. Other
    // commands need no such check, as the test above has refused these options for them.
    if (o.command == Command::Decode && !checkIqOptions(o, error)) return std::nullopt;
    return o;
}

}  // namespace fmradio
