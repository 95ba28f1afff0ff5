// The driver's command line: defaults, both value forms, and what it turns down.
#include "options.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace long_run {
namespace {

// Builds an argv as main would get it. The program name goes in first because parseOptions starts
// at index 1, and it must go in before the pointers are taken, as the insertion may move the
// strings. The pointers stay valid through the call because args is this function's own copy.
std::optional<RunOptions> parse(std::vector<std::string> args, std::string *error) {
    args.insert(args.begin(), "long_run");
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    return parseOptions(static_cast<int>(argv.size()), argv.data(), error);
}

TEST(LongRunOptions, DefaultsAndValues) {
    std::string error;
    const auto defaults = parse({}, &error);
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults->hours, 24);
    EXPECT_EQ(defaults->errorRate, 0.05);
    EXPECT_TRUE(defaults->windowClient);
    EXPECT_EQ(defaults->warmupWallSeconds, 125);

    // Mixes "--name value" with "--name=value", so a value taken from the wrong word would shift
    // the options after it.
    const auto given = parse({"--hours", "2.5", "--speed=1000", "--seed", "7", "--samples=50",
                              "--no-window-client", "--garbage-rate", "0.1"},
                             &error);
    ASSERT_TRUE(given) << error;
    EXPECT_EQ(given->hours, 2.5);
    EXPECT_EQ(given->speed, 1000);
    EXPECT_EQ(given->seed, 7u);
    EXPECT_EQ(given->samples, 50u);
    EXPECT_EQ(given->garbageRate, 0.1);
    EXPECT_FALSE(given->windowClient);
    EXPECT_EQ(given->warmupWallSeconds, 0);  // nothing is held by the wall clock without it
}

TEST(LongRunOptions, TurnsDownBadCommandLines) {
    // Covers values out of range, text that is no number, a missing value, a value given to a
    // switch and an unknown name.
    const std::vector<std::vector<std::string>> bad = {
        {"--speed", "1001"},   {"--speed", "0"}, {"--hours", "x"},        {"--samples", "1"},
        {"--error-rate", "2"}, {"--seed", "-1"}, {"--late-ms", "200000"}, {"--hours"},
        {"--no-rss-check=1"},  {"--colour"},
    };
    for (const auto &args : bad) {
        std::string error;
        EXPECT_FALSE(parse(args, &error)) << args.front();
        EXPECT_FALSE(error.empty()) << args.front();
    }
}

}  // namespace
}  // namespace long_run
