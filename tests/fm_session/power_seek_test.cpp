// Powering the receiver on and off, and seeking with the wraps of the combined band.
#include "session_fixture.hpp"

namespace fm_session_test {
namespace {

using fm_test_stack::commandStatus;
using fm_test_stack::Delivery;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

using PowerTest = SessionTest;
using EventRecordList = std::vector<fm_test_stack::EventRecord>;

// The order matters: the stack is enabled first, then gets its band, RDS reception and last the
// unmute, where code 2 stands for sound on. The volume word is then written back to the device and
// to both registry values, and the audio settings are reloaded once.
TEST_F(PowerTest, PowerOnSendsBandRdsUnmuteAndRepublishesTheVolume) {
    open();
    platform::hooks::setWaveOutVolume(0x12345678u);
    // The reload counter keeps counting across tests, so only its increase is compared.
    const uint32_t reloads = platform::hooks::audioReloadCount();
    EXPECT_EQ(FMPowerOn(handle_, 1, 0), FM_ERROR_SUCCESS);
    EXPECT_THAT(fm_test_stack::calls(),
                ElementsAre(Call{"FM_Enable", {H}}, Call{"FM_SetBand", {H, 0}},
                            Call{"FM_SetRDS", {H, 1}}, Call{"FM_MuteRadio", {H, 2}}));
    // The word read back from the device, or 0 where it cannot be read.
    const uint32_t republished = volumeDeviceReadable() ? 0x12345678u : 0u;
    EXPECT_EQ(platform::hooks::waveOutVolume(), republished);
    EXPECT_EQ(platform::hooks::registryReadDword(u"ControlPanel\\Volume", u"Volume"), republished);
    EXPECT_EQ(platform::hooks::registryReadDword(u"ControlPanel\\Notifications\\ShellOverrides",
                                                 u"SavedVolume"),
              republished);
    EXPECT_EQ(platform::hooks::audioReloadCount(), reloads + 1);
    EXPECT_EQ(FMSeek(handle_, FM_SEEK_STOP), FM_ERROR_SUCCESS);  // the receiver counts as on
}

// A failed volume read does not fail the power-on. The republished word is then 0, not the
// previous one.
TEST_F(PowerTest, UnreadableVolumeIsRepublishedAsZero) {
    open();
    platform::hooks::setWaveOutReadFails(true);
    EXPECT_EQ(FMPowerOn(handle_, 1, 0), FM_ERROR_SUCCESS);
    EXPECT_EQ(platform::hooks::registryReadDword(u"ControlPanel\\Volume", u"Volume"), 0u);
}

// The outcome depends on the status in the stack's report, not only on what FM_Enable returns.
// After a failed report neither band, RDS nor mute is sent, and a seek is refused because the
// receiver still counts as off.
TEST_F(PowerTest, ResultFollowsThePowerOnReport) {
    const struct {
        uint8_t status;
        uint32_t band;
        uint32_t result;
        std::vector<Call> calls;
    } cases[] = {
        {FMS_SUCCESSED,
         1,
         FM_ERROR_SUCCESS,
         {{"FM_Enable", {H}},
          {"FM_SetBand", {H, 1}},
          {"FM_SetRDS", {H, 1}},
          {"FM_MuteRadio", {H, 2}}}},
        // "FM already on" counts as success; band 2 is served by stack band 1.
        {FMS_FM_ALREADY_ON,
         2,
         FM_ERROR_SUCCESS,
         {{"FM_Enable", {H}},
          {"FM_SetBand", {H, 1}},
          {"FM_SetRDS", {H, 1}},
          {"FM_MuteRadio", {H, 2}}}},
        // Any other report: FM_ERROR_OPEN_FAILED and nothing follows.
        {FMS_FAILED, 0, FM_ERROR_OPEN_FAILED, {{"FM_Enable", {H}}}},
        {FMS_FAILED_FM_NOT_ON, 0, FM_ERROR_OPEN_FAILED, {{"FM_Enable", {H}}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.status));
        open();
        fm_test_stack::setAnswer("FM_Enable", {commandStatus(FMS_CMD_POWER_ON, c.status, 0)},
                                 Delivery::StackThread);
        EXPECT_EQ(FMPowerOn(handle_, 1, c.band), c.result);
        EXPECT_EQ(fm_test_stack::calls(), c.calls);
        if (c.result == FM_ERROR_SUCCESS) {
            // No row uses 99, so a result that was never written shows up. In the second row the
            // property reads back as 2 although the stack was given band 1: the client's value is
            // kept apart from the stack's.
            uint32_t band = 99;
            EXPECT_EQ(FMGetProp(handle_, FM_PROP_BAND, &band), FM_ERROR_SUCCESS);
            EXPECT_EQ(band, c.band);
        } else {
            EXPECT_EQ(FMSeek(handle_, FM_SEEK_UP), FM_ERROR_NOT_READY);
        }
        // The row's answer is dropped first, so that closing runs against the default answers.
        fm_test_stack::reset();
        ASSERT_EQ(close(), FM_ERROR_SUCCESS);
        fm_test_stack::reset();
    }
}

// All rows share one session that is already on, so each starts from the state the row before it
// left. A failed report gives an error to the caller but must not switch the recorded power state
// to off, unlike the same report on a session that was off.
TEST_F(PowerTest, APowerOnReportedAsFailedFailsAlsoWhileTheReceiverIsOn) {
    const struct {
        uint8_t status;
        uint32_t result;
    } cases[] = {
        {FMS_SUCCESSED, FM_ERROR_SUCCESS},
        {FMS_FM_ALREADY_ON, FM_ERROR_SUCCESS},
        {FMS_FAILED, FM_ERROR_OPEN_FAILED},
        {FMS_BT_NOT_INITIALIZED, FM_ERROR_OPEN_FAILED},
    };
    openPowered();
    for (const auto &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.status));
        fm_test_stack::setAnswer("FM_Enable", {commandStatus(FMS_CMD_POWER_ON, c.status, 0)},
                                 Delivery::StackThread);
        // The seek at the end of the previous row was recorded too, and the check below compares
        // the whole list.
        fm_test_stack::clearCalls();
        EXPECT_EQ(FMPowerOn(handle_, 1, 0), c.result);
        if (c.result != FM_ERROR_SUCCESS) {
            EXPECT_THAT(fm_test_stack::calls(), ElementsAre(Call{"FM_Enable", {H}}));
        }
        // The receiver was on, and a failed power-on leaves it so.
        EXPECT_EQ(FMSeek(handle_, FM_SEEK_STOP), FM_ERROR_SUCCESS);
    }
}

// A refused band does not stop the sequence: RDS and unmute still follow, and only the return
// value tells of the refusal. A caller that gets this error therefore has a receiver that is on,
// with the band property still 0 and not the requested 1.
TEST_F(PowerTest, ABandTheStackRefusesAtPowerOnIsReported) {
    open();
    fm_test_stack::setResult("FM_SetBand", FMS_INVALID_PARAMETER);
    EXPECT_EQ(FMPowerOn(handle_, 1, 1), FM_ERROR_INVALID_PARAMETER);
    // The rest of the power-on is done, and the receiver is on in the band it had.
    EXPECT_THAT(fm_test_stack::calls(),
                ElementsAre(Call{"FM_Enable", {H}}, Call{"FM_SetBand", {H, 1}},
                            Call{"FM_SetRDS", {H, 1}}, Call{"FM_MuteRadio", {H, 2}}));
    uint32_t band = 99;
    EXPECT_EQ(FMGetProp(handle_, FM_PROP_BAND, &band), FM_ERROR_SUCCESS);
    EXPECT_EQ(band, 0u);
    EXPECT_EQ(FMSeek(handle_, FM_SEEK_STOP), FM_ERROR_SUCCESS);
}

// The error tells the two failures apart: a request the stack refuses gives FM_ERROR_GEN_FAILURE,
// while an accepted one whose report says failed gives FM_ERROR_OPEN_FAILED. A refused power-off
// still leaves the receiver counted as off.
TEST_F(PowerTest, ARefusedPowerChangeFailsAtOnce) {
    // A faulty stack answers the refused request all the same: the call must not have waited
    // for that answer, nor take it.
    const struct {
        const char *entry;
        uint32_t on;
        EventRecordList answer;
    } cases[] = {
        {"FM_Enable", 1, {commandStatus(FMS_CMD_POWER_ON, FMS_SUCCESSED, 0)}},
        {"FM_Disable", 0, {commandStatus(FMS_CMD_POWER_OFF, FMS_SUCCESSED, 0)}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entry);
        if (c.on != 0) {
            open();
        } else {
            openPowered();
        }
        // The three settings work together: the entry returns FMS_FAILED, has a success report
        // ready, and delivers that report although it refused. If the library took the report, the
        // call below would return success.
        fm_test_stack::setResult(c.entry, FMS_FAILED);
        fm_test_stack::setAnswer(c.entry, c.answer, Delivery::InsideEntry);
        fm_test_stack::answerEvenWhenRefused(c.entry);
        EXPECT_EQ(FMPowerOn(handle_, c.on, 0), FM_ERROR_GEN_FAILURE);
        // Only the last call is compared, because powering off sends FM_MuteRadio before
        // FM_Disable.
        EXPECT_EQ(fm_test_stack::calls().back(), (Call{c.entry, {H}}));
        EXPECT_EQ(FMSeek(handle_, FM_SEEK_UP), FM_ERROR_NOT_READY);
        fm_test_stack::reset();
        ASSERT_EQ(close(), FM_ERROR_SUCCESS);
    }
}

// The band argument means nothing when powering off: 7 is passed here, and neither call carries
// it. The mute, code 0, goes out before the disable.
TEST_F(PowerTest, PowerOffMutesDisablesAndWaitsForTheReport) {
    openPowered();
    EXPECT_EQ(FMPowerOn(handle_, 0, 7), FM_ERROR_SUCCESS);
    EXPECT_THAT(fm_test_stack::calls(),
                ElementsAre(Call{"FM_MuteRadio", {H, 0}}, Call{"FM_Disable", {H}}));
    EXPECT_EQ(FMSeek(handle_, FM_SEEK_UP), FM_ERROR_NOT_READY);
}

// A report can arrive before FM_Enable or FM_Disable has returned. The library must remember it
// for the wait that follows; a wait that started afresh would sit out its 5000 ms and fail.
TEST_F(PowerTest, ReportsArrivingBeforeTheWaitAreNotLost) {
    // Both forms: the report comes from inside the entry, before the wait has begun.
    open();
    fm_test_stack::setAnswer("FM_Enable", {commandStatus(FMS_CMD_POWER_ON, 0, 0)},
                             Delivery::InsideEntry);
    fm_test_stack::setAnswer("FM_Disable", {commandStatus(FMS_CMD_POWER_OFF, 0, 0)},
                             Delivery::InsideEntry);
    EXPECT_EQ(FMPowerOn(handle_, 1, 0), FM_ERROR_SUCCESS);
    EXPECT_EQ(FMPowerOn(handle_, 0, 0), FM_ERROR_SUCCESS);
    EXPECT_EQ(FMSeek(handle_, FM_SEEK_UP), FM_ERROR_NOT_READY);
}

// The report is posted to the very thread that waits, so it can only arrive if the power-off wait
// dispatches timer messages while it polls. A wait that merely blocked would time out.
TEST_F(PowerTest, PowerOffReportThroughATimerMessageOfTheWaitingThreadEndsTheWait) {
    openPowered();
    fm_test_stack::setAnswer("FM_Disable", {commandStatus(FMS_CMD_POWER_OFF, 0, 0)},
                             Delivery::CallerTimer);
    EXPECT_EQ(FMPowerOn(handle_, 0, 0), FM_ERROR_SUCCESS);
    EXPECT_EQ(FMSeek(handle_, FM_SEEK_UP), FM_ERROR_NOT_READY);
}

// Two messages are served in turn: the signal strength report, with 30, must leave the wait
// running, and only the second one ends it.
TEST_F(PowerTest, PowerOffWaitsForItsOwnReport) {
    // A report of another command arrives first; the wait goes on until "power off".
    openPowered();
    fm_test_stack::setAnswer("FM_Disable",
                             {commandStatus(FMS_CMD_GET_RSSI, FMS_SUCCESSED, 30),
                              commandStatus(FMS_CMD_POWER_OFF, FMS_SUCCESSED, 0)},
                             Delivery::CallerTimer);
    EXPECT_EQ(FMPowerOn(handle_, 0, 0), FM_ERROR_SUCCESS);
    EXPECT_EQ(FMSeek(handle_, FM_SEEK_UP), FM_ERROR_NOT_READY);
}

// The two time-outs: 5000 ms each.
TEST_F(PowerTest, PowerOnWithoutReportTimesOutWithGenFailure) {
    // The event form dispatches no timer messages, so a report posted to the waiting thread
    // never arrives.
    open();
    fm_test_stack::setAnswer("FM_Enable", {commandStatus(FMS_CMD_POWER_ON, 0, 0)},
                             Delivery::CallerTimer);
    // The missing report gives FM_ERROR_GEN_FAILURE, not FM_ERROR_OPEN_FAILED, and the steps that
    // would follow a good report are not sent.
    EXPECT_EQ(FMPowerOn(handle_, 1, 0), FM_ERROR_GEN_FAILURE);
    EXPECT_THAT(fm_test_stack::calls(), ElementsAre(Call{"FM_Enable", {H}}));
    EXPECT_EQ(FMSeek(handle_, FM_SEEK_UP), FM_ERROR_NOT_READY);
    fm_test_stack::reset();
}

// Without its report a power-off fails towards the caller, yet the receiver counts as off
// afterwards. The error therefore does not mean that the receiver can still be used.
TEST_F(PowerTest, PowerOffWithoutReportTimesOutWithGenFailureAndCountsAsOff) {
    openPowered();
    fm_test_stack::clearAnswer("FM_Disable");
    EXPECT_EQ(FMPowerOn(handle_, 0, 0), FM_ERROR_GEN_FAILURE);
    EXPECT_EQ(FMSeek(handle_, FM_SEEK_UP), FM_ERROR_NOT_READY);
}

using SeekTest = SessionTest;

// Only band 2 wraps, and only when the seek would leave it: up from 108000 goes to stack band 1 at
// 76000, down from 76000 goes to stack band 0 at 108000. The band is switched before the tune, and
// the tune comes before the seek. In FM_Seek the second argument is 1 to stop, and the third is 1
// for up.
TEST_F(SeekTest, SendsTheSeekAndWrapsAtTheEndsOfTheCombinedBand) {
    const struct {
        uint32_t band;
        uint32_t frequency;
        uint32_t type;
        std::vector<Call> calls;
    } cases[] = {
        {2,
         108000,
         FM_SEEK_UP,
         {{"FM_SetBand", {H, 1}}, {"FM_Tune", {H, 76000}}, {"FM_Seek", {H, 0, 1}}}},
        {2,
         76000,
         FM_SEEK_DOWN,
         {{"FM_SetBand", {H, 0}}, {"FM_Tune", {H, 108000}}, {"FM_Seek", {H, 0, 0}}}},
        {0, 108000, FM_SEEK_UP, {{"FM_Seek", {H, 0, 1}}}},
        {1, 76000, FM_SEEK_DOWN, {{"FM_Seek", {H, 0, 0}}}},
        {2, 108000, FM_SEEK_DOWN, {{"FM_Seek", {H, 0, 0}}}},
        {2, 76000, FM_SEEK_UP, {{"FM_Seek", {H, 0, 1}}}},
        {2, 100000, FM_SEEK_UP, {{"FM_Seek", {H, 0, 1}}}},
        {2, 108000, FM_SEEK_STOP, {{"FM_Seek", {H, 1, 0}}}},
        {0, 76000, FM_SEEK_STOP, {{"FM_Seek", {H, 1, 0}}}},
    };
    openPowered();
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.band << " " << c.frequency << " " << c.type);
        // The band goes first because the frequency can then switch the stack band again. Band 2
        // selects stack band 1, the tune to 108000 moves it to 0, and that is why the upward wrap
        // has to send band 1.
        ASSERT_EQ(FMSetProp(handle_, FM_PROP_BAND, c.band), FM_ERROR_SUCCESS);
        ASSERT_EQ(FMSetProp(handle_, FM_PROP_FREQUENCY, c.frequency), FM_ERROR_SUCCESS);
        // The setup above sends bands and tunes of its own; they must not be compared with the
        // seek's calls.
        fm_test_stack::clearCalls();
        EXPECT_EQ(FMSeek(handle_, c.type), FM_ERROR_SUCCESS);
        EXPECT_EQ(fm_test_stack::calls(), c.calls);
    }
}

// What counts is the value FM_Seek returns. Only FMS_SUCCESSED and FMS_PENDING are accepted;
// FMS_SEEK_SUCCESSED, which is a status for a later report, is a failure when returned here.
TEST_F(SeekTest, ARefusedSeekFailsWithGenFailure) {
    const struct {
        uint32_t stackResult;
        uint32_t result;
    } outcomes[] = {
        {FMS_SUCCESSED, FM_ERROR_SUCCESS},
        {FMS_PENDING, FM_ERROR_SUCCESS},
        {FMS_FAILED, FM_ERROR_GEN_FAILURE},
        {FMS_INVALID_PARAMETER, FM_ERROR_GEN_FAILURE},
        {FMS_FAILED_FM_NOT_ON, FM_ERROR_GEN_FAILURE},
        {FMS_SEEK_SUCCESSED, FM_ERROR_GEN_FAILURE},
    };
    openPowered(2);
    for (uint32_t type : {FM_SEEK_UP, FM_SEEK_DOWN, FM_SEEK_STOP}) {
        for (const auto &o : outcomes) {
            SCOPED_TRACE(testing::Message() << "type " << type << ", stack " << o.stackResult);
            // From an end of band 2, so that the wraps run too.
            ASSERT_EQ(FMSetProp(handle_, FM_PROP_FREQUENCY, type == FM_SEEK_DOWN ? 76000 : 108000),
                      FM_ERROR_SUCCESS);
            // Only FM_Seek is made to refuse. The band change and the tune of a wrap still
            // succeed, so the result can come from the seek alone.
            fm_test_stack::setResult("FM_Seek", o.stackResult);
            EXPECT_EQ(FMSeek(handle_, type), o.result);
            fm_test_stack::setResult("FM_Seek", FMS_SUCCESSED);
        }
    }
}

// Power is checked first, so a session that is off answers FM_ERROR_NOT_READY. Once it is on, the
// types from 3 upwards are rejected before anything reaches the stack, even at the largest 32-bit
// value.
TEST_F(SeekTest, NeedsPowerAndAKnownType) {
    open();
    EXPECT_EQ(FMSeek(handle_, FM_SEEK_UP), FM_ERROR_NOT_READY);
    ASSERT_EQ(FMPowerOn(handle_, 1, 0), FM_ERROR_SUCCESS);
    fm_test_stack::clearCalls();
    for (uint32_t type : {3u, 4u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(FMSeek(handle_, type), FM_ERROR_NOT_SUPPORTED);
    }
    EXPECT_THAT(fm_test_stack::calls(), IsEmpty());
}

}  // namespace
}  // namespace fm_session_test
