// The command line: commands, options, frequencies and the errors for bad input.
#include "options.hpp"

#include <gtest/gtest.h>

namespace fmradio {
namespace {

// Runs tables of inputs through parseFrequency and parseOptions, then searches the usage text for
// words it must contain. Arguments are passed as a vector that starts with the first word after
// the program's name. A good line gives a result that tests true and holds the command with its
// settings, while a bad one gives an empty result and leaves its explanation in the error string.
// The tables look for a fragment of that explanation, so the wording around the fragment may
// change without breaking them.
TEST(ParseFrequency, MegahertzOrKilohertz) {
    struct Case {
        const char *text;
        // No value marks text that must be refused. The cases pin both ends of the range, 76 and
        // 108.0 being taken while 75.9 and 108.1 are not. They also pin the step: 87.55 gives
        // 87550, a multiple of 50 kHz, but 99.51 would be 99510 and is refused.
        std::optional<uint32_t> kHz;
    } cases[] = {
        {"99.5", 99500},          {"99500", 99500},         {"76", 76000},
        {"108.0", 108000},        {"87.55", 87550},         {"88.3", 88300},
        {"75.9", std::nullopt},   {"108.1", std::nullopt},  {"99.51", std::nullopt},
        {"abc", std::nullopt},    {"", std::nullopt},       {"-99.5", std::nullopt},
        {"99.5.1", std::nullopt}, {"120000", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseFrequency(c.text), c.kHz);
    }
}

TEST(ParseOptions, CommandsAndOptions) {
    std::string error;
    // Here each value is an argument of its own after its option; the form with an equals sign has
    // its own test below.
    auto o = parseOptions({"listen", "99.5", "--seconds", "3", "--json", "--speed", "20",
                           "--stations", "s.json", "--debug"},
                          &error);
    // An assertion that stops the test, because the lines below dereference the result.
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->command, Command::Listen);
    EXPECT_EQ(o->frequencyKHz, 99500u);
    EXPECT_EQ(o->seconds, 3.0);
    EXPECT_TRUE(o->json);
    EXPECT_TRUE(o->debug);
    EXPECT_EQ(o->speed, 20.0);
    EXPECT_EQ(o->stationsFile, "s.json");
    // Switches that were not given must stay off, so a default that flips is noticed here.
    EXPECT_FALSE(o->rbds);
    EXPECT_FALSE(o->wholeRadioText);

    // Options may come before the command as well as after it.
    o = parseOptions({"--json", "scan"}, &error);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->command, Command::Scan);
    EXPECT_FALSE(o->wholeRadioText);
    o = parseOptions({"scan", "--rbds", "--whole-rt"}, &error);
    ASSERT_TRUE(o);
    EXPECT_TRUE(o->rbds);
    EXPECT_TRUE(o->wholeRadioText);
    // Unlike listen, live is complete without a frequency, and the field then stays empty instead
    // of holding a zero.
    o = parseOptions({"live"}, &error);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->command, Command::Live);
    EXPECT_FALSE(o->frequencyKHz);
    // --help takes the place of the command already given, so a caller sees Help and not Scan.
    o = parseOptions({"scan", "--help"}, &error);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->command, Command::Help);
    // --version needs no command beside it, although an empty command line is an error.
    o = parseOptions({"--version"}, &error);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->command, Command::Version);
    // Searching backwards from position 0 can match at the very start alone, which makes this a
    // test of the prefix.
    EXPECT_EQ(versionText().rfind("fmradio ", 0), 0u);
}

TEST(ParseOptions, ValuesAfterAnEqualsSign) {
    std::string error;
    // The file name with a space arrives as one argument, so the parser must keep the text after
    // the equals sign whole.
    auto o = parseOptions(
        {"listen", "99.5", "--stations=my stations.json", "--speed=20", "--seconds=2.5"}, &error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->stationsFile, "my stations.json");
    EXPECT_EQ(o->speed, 20.0);
    EXPECT_EQ(o->seconds, 2.5);
    o = parseOptions({"scan", "--stations=a=b.json"}, &error);  // only the first '=' splits
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->stationsFile, "a=b.json");
}

TEST(ParseOptions, BadCommandLinesAreExplained) {
    // The speed cases 0 and 5000 are numbers that parse but lie out of range, while "fast" is no
    // number; these give the same kind of message. A switch such as --json refuses a value, and so
    // does an unknown option written with one.
    struct Case {
        std::vector<std::string> args;
        const char *message;
    } cases[] = {
        {{}, "no command given"},
        {{"tune"}, "unknown command \"tune\""},
        {{"listen"}, "listen needs a frequency"},
        {{"listen", "200"}, "bad frequency \"200\""},
        {{"listen", "abc"}, "bad frequency \"abc\""},
        {{"scan", "--loud"}, "unknown option --loud"},
        {{"scan", "--speed"}, "option --speed needs a value"},
        {{"scan", "--speed", "0"}, "bad speed \"0\""},
        {{"scan", "--speed", "5000"}, "bad speed \"5000\""},
        {{"listen", "99.5", "--seconds", "-1"}, "bad number of seconds"},
        {{"scan", "--seconds", "3"}, "--seconds goes with listen"},
        {{"scan", "99.5"}, "unexpected argument \"99.5\""},
        {{"listen", "99.5", "100.1"}, "unexpected argument \"100.1\""},
        {{"scan", "--stations="}, "option --stations needs a file name"},
        {{"scan", "--speed=fast"}, "bad speed \"fast\""},
        {{"scan", "--json=yes"}, "option --json takes no value"},
        {{"scan", "--loud=3"}, "option --loud takes no value"},
        {{"scan", "--rbds=yes"}, "option --rbds takes no value"},
        {{"listen", "99.5", "--whole-rt"}, "--whole-rt goes with scan"},
        {{"scan", "--whole-rt=10"}, "option --whole-rt takes no value"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        // A fresh string for each case, so that a message left by an earlier line cannot satisfy
        // the check.
        std::string error;
        EXPECT_FALSE(parseOptions(c.args, &error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

// The stack's choice, in a block of its own: a name or a path, and a V4L2 device.
TEST(ParseOptions, TheStackAndTheDevice) {
    struct Case {
        std::vector<std::string> args;
        // An empty stack or device in a good line means that the option was not given. In the case
        // "--stack scan" the option takes "scan" as its value, which leaves the line without a
        // command, hence "no command given".
        std::string stack, device, error;  // error "" when the line is good
    } cases[] = {
        {{"--stack", "sim", "scan"}, "sim", "", ""},
        {{"--stack=/opt/fm/libFMS_API.so", "scan"}, "/opt/fm/libFMS_API.so", "", ""},
        {{"--device", "/dev/radio1", "listen", "99.5"}, "", "/dev/radio1", ""},
        {{"--stack", "v4l2", "--device=/dev/radio2", "scan"}, "v4l2", "/dev/radio2", ""},
        {{"--stack", "sim", "--device", "/dev/radio1", "scan"}, "", "", "--device goes with"},
        {{"--stack", "scan"}, "", "", "no command given"},
        {{"--stack=", "scan"}, "", "", "option --stack needs a value"},
        {{"scan", "--device"}, "", "", "option --device needs a value"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        std::string error;
        const auto o = parseOptions(c.args, &error);
        if (!c.error.empty()) {
            EXPECT_FALSE(o);
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            // A refused line has no options to compare, and dereferencing the empty result below
            // would be undefined.
            continue;
        }
        ASSERT_TRUE(o) << error;
        EXPECT_EQ(o->stack, c.stack);
        EXPECT_EQ(o->device, c.device);
    }
}

// decode of an I/Q recording: the station, and a raw file's rate and centre.
TEST(ParseOptions, IqRecordingsOfDecode) {
    struct Case {
        std::vector<std::string> args;
        // The station is kept in kHz but the rate and centre in Hz. So 97.6 becomes 97600, 2.4M
        // becomes 2400000, and a centre written as 97.85 or as 97850 becomes 97850000 either way.
        // A raw file needs rate and centre together, whereas a SigMF recording must be given
        // neither.
        std::optional<uint32_t> stationKHz, rateHz, centreHz;
        std::string error;  // "" when the line is good
    } cases[] = {
        {{"decode", "band.sigmf-meta", "--freq", "97.6"}, 97600, {}, {}, ""},
        {{"decode", "band.sigmf-meta"}, {}, {}, {}, ""},
        {{"decode", "a.cu8", "--iq-rate=2.4M", "--centre", "97.85", "--freq=97.65"},
         97650,
         2400000,
         97850000,
         ""},
        {{"decode", "a.cu8", "--iq-rate", "1024000", "--centre", "97850"},
         {},
         1024000,
         97850000,
         ""},
        {{"decode", "a.cu8", "--iq-rate", "2.4M"}, {}, {}, {}, "needs both --iq-rate HZ and"},
        {{"decode", "a.cu8", "--centre", "97.85"}, {}, {}, {}, "needs both --iq-rate HZ and"},
        {{"decode", "a.cu8", "--iq-rate", "100k", "--centre", "97.8"},
         {},
         {},
         {},
         "bad I/Q rate \"100k\""},
        {{"decode", "a.cu8", "--iq-rate", "2400000.5", "--centre", "97.8"},
         {},
         {},
         {},
         "bad I/Q rate"},
        {{"decode", "a.cu8", "--iq-rate", "2.4M", "--centre", "20"},
         {},
         {},
         {},
         "bad centre \"20\""},
        {{"decode", "band.sigmf-meta", "--freq", "120"}, {}, {}, {}, "bad frequency \"120\""},
        {{"decode", "log.spy", "--freq", "97.6"}, {}, {}, {}, "--freq picks a station of an I/Q"},
        {{"decode", "band.sigmf-meta", "--iq-rate", "2.4M", "--centre", "98"},
         {},
         {},
         {},
         "a SigMF recording names its rate and centre"},
        {{"decode", "-", "--iq-rate", "2.4M", "--centre", "98"}, {}, {}, {}, "not standard input"},
        {{"decode", "a.raw", "--mpx-rate", "171k", "--iq-rate", "2.4M", "--centre", "98"},
         {},
         {},
         {},
         "give one"},
        {{"listen", "97.6", "--freq", "97.6"}, {}, {}, {}, "--freq goes with decode"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        std::string error;
        const auto o = parseOptions(c.args, &error);
        if (!c.error.empty()) {
            EXPECT_FALSE(o);
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            continue;
        }
        ASSERT_TRUE(o) << error;
        // These compare optional with optional, so an empty expectation also proves that the
        // parser left the field unset.
        EXPECT_EQ(o->iqStationKHz, c.stationKHz);
        EXPECT_EQ(o->iqRateHz, c.rateHz);
        EXPECT_EQ(o->iqCentreHz, c.centreHz);
    }
}

TEST(Usage, NamesEveryCommandAndOption) {
    // The words are looked for anywhere in the text, so its layout and order are free to change.
    const std::string text = usageText();
    for (const char *word :
         {"scan",       "listen FREQ", "live",        "--json",  "--seconds", "--stations",
          "--speed",    "--rbds",      "--debug",     "--help",  "--version", "--stations=FILE",
          "(partial)",  "EON",         "Exit status", "--stack", "--device",  "Ctrl-C",
          "--whole-rt", "--freq",      "--iq-rate",   "--centre"})
        EXPECT_NE(text.find(word), std::string::npos) << word;
}

}  // namespace
}  // namespace fmradio
