// FM_SIM_FAULTS and the other settings.
#include "sim_config.hpp"

#include <gtest/gtest.h>

#include <environment.hpp>

namespace fmsim {
namespace {

// Checks how the simulator's settings are read: a comma-separated fault list into a Faults record,
// and environment variables into a SimConfig. Both parsers return false on bad input and fill an
// error string that names the variable and the rejected text. The environment belongs to the whole
// process, so the test that sets variables also has to remove them.
TEST(SimConfig, FaultListsAreParsed) {
    Faults f;
    std::string error;
    // The empty item between the two commas is skipped, not rejected.
    ASSERT_TRUE(
        parseFaults("silent:FM_RssiGet,refuse:FM_SetAF,,fail:FM_Enable,slow:250", &f, &error))
        << error;
    EXPECT_EQ(f.silent, (std::set<std::string>{"FM_RssiGet"}));
    EXPECT_EQ(f.refused, (std::set<std::string>{"FM_SetAF"}));
    EXPECT_EQ(f.failing, (std::set<std::string>{"FM_Enable"}));
    EXPECT_EQ(f.slowMs, 250u);
}

TEST(SimConfig, TwiceLateCallbackAndFloodAreParsed) {
    Faults f;
    std::string error;
    ASSERT_TRUE(
        parseFaults("twice:FM_Tune,late:FM_GetMoSt:5200,late:FM_Enable:0,"
                    "callback:FM_Create,callback:FM_Deinit,flood:4",
                    &f, &error))
        << error;
    EXPECT_EQ(f.twice, (std::set<std::string>{"FM_Tune"}));
    // A delay of 0 is stored as well, so it stays distinct from an entry that has no late fault.
    EXPECT_EQ(f.lateMs, (std::map<std::string, uint32_t>{{"FM_GetMoSt", 5200}, {"FM_Enable", 0}}));
    EXPECT_EQ(f.callbackInside, (std::set<std::string>{"FM_Create", "FM_Deinit"}));
    EXPECT_EQ(f.floodThreads, 4u);
}

TEST(SimConfig, BadFaultsAreNamed) {
    struct Case {
        const char *text;
        // Compared as the start of the message only, so some rows stop before its end. Several
        // rows sit just past a limit: flood fails at 0 and 17 around its range of 1 to 16, and a
        // delay of 60001 is turned down.
        const char *expected;
    } cases[] = {
        {"silent:FM_Nothing", "FM_SIM_FAULTS: \"silent:FM_Nothing\": not an entry of the stack"},
        {"crash:FM_Tune", "FM_SIM_FAULTS: \"crash:FM_Tune\": unknown fault"},
        {"slow:soon", "FM_SIM_FAULTS: \"slow:soon\": expected slow:MS"},
        {"refuse", "FM_SIM_FAULTS: \"refuse\": not an entry of the stack"},
        {"twice:FM_Later", "FM_SIM_FAULTS: \"twice:FM_Later\": not an entry of the stack"},
        {"late:FM_Tune", "FM_SIM_FAULTS: \"late:FM_Tune\": expected late:FM_Entry:MS"},
        {"late:FM_Tune:60001", "FM_SIM_FAULTS: \"late:FM_Tune:60001\": expected late:FM_Entry:MS"},
        {"late:FM_Tuna:10", "FM_SIM_FAULTS: \"late:FM_Tuna:10\": not an entry of the stack"},
        {"callback:FM_Tune",
         "FM_SIM_FAULTS: \"callback:FM_Tune\": expected callback:FM_Create, FM_Destroy or "
         "FM_Deinit"},
        {"flood:0", "FM_SIM_FAULTS: \"flood:0\": expected flood:N with N from 1 to 16"},
        {"flood:17", "FM_SIM_FAULTS: \"flood:17\": expected flood:N"},
        {"flood", "FM_SIM_FAULTS: \"flood\": expected flood:N"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        Faults f;
        std::string error;
        EXPECT_FALSE(parseFaults(c.text, &f, &error));
        EXPECT_EQ(error.rfind(c.expected, 0), 0u) << error;
    }
}

TEST(SimConfig, EnvironmentGivesSpeedRatesAndSeed) {
    fmtest::setEnv("FM_SIM_SPEED", "20");
    fmtest::setEnv("FM_SIM_ERROR_RATE", "0.05");
    fmtest::setEnv("FM_SIM_SEED", "42");
    SimConfig c;
    std::string error;
    EXPECT_TRUE(readConfigFromEnvironment(&c, &error)) << error;
    EXPECT_EQ(c.speed, 20.0);
    EXPECT_EQ(c.stream.blockErrorRate, 0.05);
    EXPECT_EQ(c.seed, 42u);
    // Beyond the limit of 1000 the reading fails, and the message repeats the variable with its
    // value.
    fmtest::setEnv("FM_SIM_SPEED", "2000");
    EXPECT_FALSE(readConfigFromEnvironment(&c, &error));
    EXPECT_EQ(error, "FM_SIM_SPEED=2000: expected a number from 1 to 1000");
    fmtest::unsetEnv("FM_SIM_SPEED");
    fmtest::unsetEnv("FM_SIM_ERROR_RATE");
    fmtest::unsetEnv("FM_SIM_SEED");
    // The readings above have already filled c, so this also checks that unset variables put the
    // defaults back.
    EXPECT_TRUE(readConfigFromEnvironment(&c, &error));
    EXPECT_EQ(c.speed, 1.0);
    EXPECT_EQ(c.stream.blockErrorRate, 0.0);
    EXPECT_EQ(c.stream.garbageRate, kDefaultGarbageRate);
}

}  // namespace
}  // namespace fmsim
