// FMSetProp and FMGetProp: the property matrix, the band rules and the stack's queries.
#include "session_fixture.hpp"

namespace fm_session_test {
namespace {

using fm_test_stack::commandStatus;
using fm_test_stack::Delivery;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Results start from this value, so a test can tell whether a failed FMGetProp wrote to the
// caller's variable.
constexpr uint32_t kUntouched = 0xDEADBEEF;

using PropertyTest = SessionTest;

// The power check comes before the check for known properties: 11, 13 and 1000 give
// FM_ERROR_NOT_READY here, and 11 and 13 give FM_ERROR_NOT_SUPPORTED once the receiver is on. The
// status property differs between the two directions, since it can be read without power but never
// set.
TEST_F(PropertyTest, WithTheReceiverOffOnlyAudioPathVolumeAndStatusWork) {
    open();
    const struct {
        uint32_t property;
        uint32_t setResult;
        uint32_t getResult;
    } cases[] = {
        {FM_PROP_AF, FM_ERROR_NOT_READY, FM_ERROR_NOT_READY},
        {FM_PROP_AUDIO_PATH, FM_ERROR_SUCCESS, FM_ERROR_SUCCESS},
        {FM_PROP_BAND, FM_ERROR_NOT_READY, FM_ERROR_NOT_READY},
        {FM_PROP_DEEMPHASIS, FM_ERROR_NOT_READY, FM_ERROR_NOT_READY},
        {FM_PROP_FREQUENCY, FM_ERROR_NOT_READY, FM_ERROR_NOT_READY},
        {FM_PROP_SEARCH_LEVEL, FM_ERROR_NOT_READY, FM_ERROR_NOT_READY},
        {FM_PROP_MONO_STEREO, FM_ERROR_NOT_READY, FM_ERROR_NOT_READY},
        {FM_PROP_MUTE, FM_ERROR_NOT_READY, FM_ERROR_NOT_READY},
        {FM_PROP_RSSI, FM_ERROR_NOT_READY, FM_ERROR_NOT_READY},
        {FM_PROP_STEREO_BLEND, FM_ERROR_NOT_READY, FM_ERROR_NOT_READY},
        {FM_PROP_VOLUME, FM_ERROR_SUCCESS, FM_ERROR_SUCCESS},
        {11, FM_ERROR_NOT_READY, FM_ERROR_NOT_READY},
        {FM_PROP_STATUS, FM_ERROR_INVALID_PARAMETER, FM_ERROR_SUCCESS},
        {13, FM_ERROR_NOT_READY, FM_ERROR_NOT_READY},
        {1000, FM_ERROR_NOT_READY, FM_ERROR_NOT_READY},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.property);
        fm_test_stack::clearCalls();
        EXPECT_EQ(FMSetProp(handle_, c.property, 50), c.setResult);
        uint32_t value = kUntouched;
        EXPECT_EQ(FMGetProp(handle_, c.property, &value), c.getResult);
        // In the rows where reading fails, setting fails too. The call list was cleared before
        // both, so the empty list covers both: neither may reach the stack while the receiver is
        // off.
        if (c.getResult != FM_ERROR_SUCCESS) {
            EXPECT_EQ(value, kUntouched);
            EXPECT_THAT(fm_test_stack::calls(), IsEmpty());
        }
    }
}

// Each row is run against four stack results, giving 40 combinations. The mute is translated: any
// nonzero value sends code 0, for muted, and 0 sends code 2, for sound on. The deemphasis is cut
// to 8 bits, so 257 (0x101) goes out as 1. The tune to 91000 needs no band change, hence a single
// call.
TEST_F(PropertyTest, PoweredSettersPassTheValueAndFollowTheStacksResult) {
    const struct {
        uint32_t property;
        uint32_t value;
        const char *entry;
        uint32_t passed;
    } cases[] = {
        {FM_PROP_AUDIO_PATH, 3, "FM_SetAudioPath", 3},
        {FM_PROP_DEEMPHASIS, 257, "FM_SetDeemphasisMode", 1},  // the low 8 bits
        {FM_PROP_FREQUENCY, 91000, "FM_Tune", 91000},
        {FM_PROP_SEARCH_LEVEL, 20, "FM_RssiSearchLevel", 20},
        {FM_PROP_MONO_STEREO, 1, "FM_SetMoSt", 1},
        {FM_PROP_MUTE, 1, "FM_MuteRadio", 0},
        {FM_PROP_MUTE, 5, "FM_MuteRadio", 0},
        {FM_PROP_MUTE, 0, "FM_MuteRadio", 2},
        {FM_PROP_STEREO_BLEND, 4, "FM_SetStereoBlend", 4},
        {FM_PROP_AF, 7, "FM_SetAF", 7},
    };
    // A pending request counts as accepted, so the setter reports success without waiting for the
    // final report. Refusals of either kind become FM_ERROR_INVALID_PARAMETER.
    const struct {
        uint32_t stackResult;
        uint32_t result;
    } outcomes[] = {{FMS_SUCCESSED, FM_ERROR_SUCCESS},
                    {FMS_PENDING, FM_ERROR_SUCCESS},
                    {FMS_FAILED, FM_ERROR_INVALID_PARAMETER},
                    {FMS_INVALID_PARAMETER, FM_ERROR_INVALID_PARAMETER}};
    openPowered();
    for (const auto &c : cases) {
        for (const auto &o : outcomes) {
            SCOPED_TRACE(testing::Message()
                         << c.entry << " " << c.value << " stack " << o.stackResult);
            fm_test_stack::setResult(c.entry, o.stackResult);
            fm_test_stack::clearCalls();
            EXPECT_EQ(FMSetProp(handle_, c.property, c.value), o.result);
            std::vector<Call> expected = {{c.entry, {H, c.passed}}};
            // An accepted alternative-frequency setting restarts RDS reception.
            if (c.property == FM_PROP_AF && o.result == FM_ERROR_SUCCESS)
                expected.push_back({"FM_SetRDS", {H, 1}});
            // The whole list is compared, so a refused alternative-frequency setting also has to
            // leave RDS reception alone: FM_SetRDS may follow only an accepted one.
            EXPECT_EQ(fm_test_stack::calls(), expected);
            // The entry accepts again before the next row, which may reach it through another
            // property.
            fm_test_stack::setResult(c.entry, FMS_SUCCESSED);
        }
    }
}

// These properties are read back from what the library recorded, so the record may change only
// after the stack has accepted the value. With AF at 3, a refused 12 must still read 3, while an
// accepted or pending 12 reads 12.
TEST_F(PropertyTest, ARefusedSettingLeavesTheRecordedValueAsItWas) {
    // The band row from 1 to 2 stays on stack band 1 at both ends. Its refusal still has to be
    // noticed, so FM_SetBand must be sent even when the stack band does not change. The
    // frequencies 95000 and 99900 lie on the same side of 91000, so the tune under test needs no
    // band switch.
    const struct {
        uint32_t property;
        const char *setter;
        uint32_t before;
        uint32_t value;
    } cases[] = {
        {FM_PROP_AF, "FM_SetAF", 3, 12},
        {FM_PROP_BAND, "FM_SetBand", 1, 2},
        {FM_PROP_BAND, "FM_SetBand", 2, 0},
        {FM_PROP_FREQUENCY, "FM_Tune", 95000, 99900},
    };
    const struct {
        uint32_t stackResult;
        uint32_t result;
        bool taken;
    } outcomes[] = {
        {FMS_SUCCESSED, FM_ERROR_SUCCESS, true},
        {FMS_PENDING, FM_ERROR_SUCCESS, true},
        {FMS_FAILED, FM_ERROR_INVALID_PARAMETER, false},
        {FMS_INVALID_PARAMETER, FM_ERROR_INVALID_PARAMETER, false},
        {FMS_FAILED_FM_NOT_ON, FM_ERROR_INVALID_PARAMETER, false},
    };
    openPowered();
    for (const auto &c : cases) {
        for (const auto &o : outcomes) {
            SCOPED_TRACE(testing::Message()
                         << c.setter << " " << c.value << ", stack " << o.stackResult);
            // The starting value is set while the entry still accepts; the refusal is installed
            // only after it.
            ASSERT_EQ(FMSetProp(handle_, c.property, c.before), FM_ERROR_SUCCESS);
            fm_test_stack::setResult(c.setter, o.stackResult);
            EXPECT_EQ(FMSetProp(handle_, c.property, c.value), o.result);
            fm_test_stack::setResult(c.setter, FMS_SUCCESSED);
            uint32_t value = kUntouched;
            EXPECT_EQ(FMGetProp(handle_, c.property, &value), FM_ERROR_SUCCESS);
            EXPECT_EQ(value, o.taken ? c.value : c.before);
        }
    }
}

// Unlike the properties above, these are asked of the stack on each read. The refused value and
// the reported one differ in every row, so a library that returned its own record would be caught:
// the search level 40 is refused, the stack reports 30, and 30 is read.
TEST_F(PropertyTest, AfterARefusedSettingAQueryShowsWhatTheStackReports) {
    // The queried properties are read from the stack, never from the refused setting.
    const struct {
        uint32_t property;
        const char *setter;
        const char *query;
        uint8_t command;
        uint32_t value;
        uint32_t reported;
        uint32_t read;  // what the report stands for
    } cases[] = {
        {FM_PROP_DEEMPHASIS, "FM_SetDeemphasisMode", "FM_GetDemphMode", FMS_CMD_GET_DEEMPHASIS_MODE,
         257, 1, 1},
        {FM_PROP_SEARCH_LEVEL, "FM_RssiSearchLevel", "FM_GetRSSISearchLevel",
         FMS_CMD_GET_RSSI_SEARCH_LEVEL, 40, 30, 30},
        {FM_PROP_MONO_STEREO, "FM_SetMoSt", "FM_GetMoSt", FMS_CMD_GET_MOST, 3, 0, 0},
        // The refused mute: the stack reports its code for sound on.
        {FM_PROP_MUTE, "FM_MuteRadio", "FM_GetMuteMode", FMS_CMD_GET_MUTE_MODE, 6, 2, 0},
        {FM_PROP_STEREO_BLEND, "FM_SetStereoBlend", "FM_GetMostBlend", FMS_CMD_GET_MOST_BLEND, 11,
         2, 2},
    };
    openPowered();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.setter);
        // The refusal is left in place after the row. Each row has a setter of its own, so it
        // cannot disturb the later ones.
        fm_test_stack::setResult(c.setter, FMS_FAILED);
        fm_test_stack::setAnswer(c.query, {commandStatus(c.command, FMS_SUCCESSED, c.reported)},
                                 Delivery::StackThread);
        EXPECT_EQ(FMSetProp(handle_, c.property, c.value), FM_ERROR_INVALID_PARAMETER);
        uint32_t value = kUntouched;
        EXPECT_EQ(FMGetProp(handle_, c.property, &value), FM_ERROR_SUCCESS);
        EXPECT_EQ(value, c.read);
    }
}

// The signal strength and the status are known but read-only, so setting them is an invalid
// parameter. An unknown property is not supported in either direction, including the largest
// 32-bit number.
TEST_F(PropertyTest, ReadOnlyAndUnknownPropertiesWhilePowered) {
    openPowered();
    const struct {
        uint32_t property;
        uint32_t setResult;
        uint32_t getResult;
    } cases[] = {
        {FM_PROP_RSSI, FM_ERROR_INVALID_PARAMETER, FM_ERROR_SUCCESS},
        {11, FM_ERROR_NOT_SUPPORTED, FM_ERROR_NOT_SUPPORTED},
        {FM_PROP_STATUS, FM_ERROR_INVALID_PARAMETER, FM_ERROR_SUCCESS},
        {13, FM_ERROR_NOT_SUPPORTED, FM_ERROR_NOT_SUPPORTED},
        {0xFFFFFFFFu, FM_ERROR_NOT_SUPPORTED, FM_ERROR_NOT_SUPPORTED},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.property);
        fm_test_stack::clearCalls();
        EXPECT_EQ(FMSetProp(handle_, c.property, 1), c.setResult);
        // This is checked before the read, because reading the signal strength or the status does
        // call the stack.
        EXPECT_THAT(fm_test_stack::calls(), IsEmpty());
        uint32_t value = kUntouched;
        EXPECT_EQ(FMGetProp(handle_, c.property, &value), c.getResult);
    }
    // A missing result pointer is refused even for a property that would otherwise be readable.
    EXPECT_EQ(FMGetProp(handle_, FM_PROP_BAND, nullptr), FM_ERROR_INVALID_PARAMETER);
}

// The whole 32-bit value decides the mapping: exactly 2 is served by stack band 1, while 0x102 is
// not taken for 2 and goes out as its low 8 bits, stack band 2. The property keeps the full value,
// so 0x102 reads back as 0x102.
TEST_F(PropertyTest, BandPropertySelectsTheStackBand) {
    openPowered();
    const struct {
        uint32_t band;
        uint32_t stackBand;
    } cases[] = {{0, 0}, {1, 1}, {2, 1}, {0x102, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.band);
        fm_test_stack::clearCalls();
        EXPECT_EQ(FMSetProp(handle_, FM_PROP_BAND, c.band), FM_ERROR_SUCCESS);
        EXPECT_THAT(fm_test_stack::calls(), ElementsAre(Call{"FM_SetBand", {H, c.stackBand}}));
        uint32_t value = kUntouched;
        EXPECT_EQ(FMGetProp(handle_, FM_PROP_BAND, &value), FM_ERROR_SUCCESS);
        EXPECT_EQ(value, c.band);
    }
}

// Above 91000 the library needs stack band 0, below it stack band 1. At exactly 91000 either will
// do, so no switch is sent from band 0 or from band 1; 91001 from stack band 1 is the first value
// that forces one. The switch has to come before the tune.
TEST_F(PropertyTest, FrequencySwitchesTheStackBandAt91000) {
    const struct {
        uint32_t band;  // the band property, which sets the stack band first
        uint32_t kHz;
        std::vector<Call> calls;
    } cases[] = {
        {1, 100000, {{"FM_SetBand", {H, 0}}, {"FM_Tune", {H, 100000}}}},
        {0, 80000, {{"FM_SetBand", {H, 1}}, {"FM_Tune", {H, 80000}}}},
        {2, 91001, {{"FM_SetBand", {H, 0}}, {"FM_Tune", {H, 91001}}}},
        {0, 91000, {{"FM_Tune", {H, 91000}}}},
        {1, 91000, {{"FM_Tune", {H, 91000}}}},
        {0, 100000, {{"FM_Tune", {H, 100000}}}},
        {1, 80000, {{"FM_Tune", {H, 80000}}}},
    };
    openPowered();
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.band << " " << c.kHz);
        // Setting the property also puts the stack into a known band. Band 2 gives stack band 1,
        // for example, which is why the row with 91001 expects a switch to 0.
        ASSERT_EQ(FMSetProp(handle_, FM_PROP_BAND, c.band), FM_ERROR_SUCCESS);
        fm_test_stack::clearCalls();
        EXPECT_EQ(FMSetProp(handle_, FM_PROP_FREQUENCY, c.kHz), FM_ERROR_SUCCESS);
        EXPECT_EQ(fm_test_stack::calls(), c.calls);
        uint32_t value = kUntouched;
        EXPECT_EQ(FMGetProp(handle_, FM_PROP_BAND, &value), FM_ERROR_SUCCESS);
        // The automatic switch changes only the stack's band. After the first row the stack is in
        // band 0, and the property still reads 1 as the client set it.
        EXPECT_EQ(value, c.band);
    }
}

// A query sends one call and returns the value carried by the report. The signal strength keeps
// all 32 bits, so 0xFFFFFFF0 comes back unchanged. The mute is the only one translated: code 0
// reads as 1, and codes 1 and 2 read as 0.
TEST_F(PropertyTest, QueriesAskTheStackAndReturnTheReportedValue) {
    const struct {
        uint32_t property;
        const char *entry;
        uint8_t command;
        uint32_t reported;
        uint32_t expected;
    } cases[] = {
        {FM_PROP_DEEMPHASIS, "FM_GetDemphMode", FMS_CMD_GET_DEEMPHASIS_MODE, 1, 1},
        {FM_PROP_SEARCH_LEVEL, "FM_GetRSSISearchLevel", FMS_CMD_GET_RSSI_SEARCH_LEVEL, 33, 33},
        {FM_PROP_MONO_STEREO, "FM_GetMoSt", FMS_CMD_GET_MOST, 2, 2},
        {FM_PROP_STEREO_BLEND, "FM_GetMostBlend", FMS_CMD_GET_MOST_BLEND, 6, 6},
        {FM_PROP_RSSI, "FM_RssiGet", FMS_CMD_GET_RSSI, 0xFFFFFFF0u, 0xFFFFFFF0u},
        // Without the model flag the code that FMSetProp sends for muted, 0, reads as muted;
        // any other code as sound on.
        {FM_PROP_MUTE, "FM_GetMuteMode", FMS_CMD_GET_MUTE_MODE, 0, 1},
        {FM_PROP_MUTE, "FM_GetMuteMode", FMS_CMD_GET_MUTE_MODE, 1, 0},
        {FM_PROP_MUTE, "FM_GetMuteMode", FMS_CMD_GET_MUTE_MODE, 2, 0},
    };
    openPowered();
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.entry << " " << c.reported);
        // The report comes from the stack's thread, so the value has to cross from there to the
        // waiting caller.
        fm_test_stack::setAnswer(c.entry, {commandStatus(c.command, FMS_SUCCESSED, c.reported)},
                                 Delivery::StackThread);
        fm_test_stack::clearCalls();
        uint32_t value = kUntouched;
        EXPECT_EQ(FMGetProp(handle_, c.property, &value), FM_ERROR_SUCCESS);
        EXPECT_EQ(value, c.expected);
        EXPECT_THAT(fm_test_stack::calls(), ElementsAre(Call{c.entry, {H}}));
    }
}

// A query the stack refuses at the call itself gives FM_ERROR_GEN_FAILURE, except for the signal
// strength, which gives FM_ERROR_INVALID_PARAMETER. The audio path and the status depend on the
// same entry, FM_GetCurrentStatus, and fail together with it. In no case may the caller's variable
// be written.
TEST_F(PropertyTest, RefusedQueriesFailWithoutWritingTheResult) {
    const struct {
        uint32_t property;
        const char *entry;
        uint32_t result;
    } cases[] = {
        {FM_PROP_DEEMPHASIS, "FM_GetDemphMode", FM_ERROR_GEN_FAILURE},
        {FM_PROP_SEARCH_LEVEL, "FM_GetRSSISearchLevel", FM_ERROR_GEN_FAILURE},
        {FM_PROP_MONO_STEREO, "FM_GetMoSt", FM_ERROR_GEN_FAILURE},
        {FM_PROP_MUTE, "FM_GetMuteMode", FM_ERROR_GEN_FAILURE},
        {FM_PROP_STEREO_BLEND, "FM_GetMostBlend", FM_ERROR_GEN_FAILURE},
        {FM_PROP_RSSI, "FM_RssiGet", FM_ERROR_INVALID_PARAMETER},
        {FM_PROP_AUDIO_PATH, "FM_GetCurrentStatus", FM_ERROR_GEN_FAILURE},
        {FM_PROP_STATUS, "FM_GetCurrentStatus", FM_ERROR_GEN_FAILURE},
    };
    openPowered();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entry);
        fm_test_stack::setResult(c.entry, FMS_FAILED);
        uint32_t value = kUntouched;
        EXPECT_EQ(FMGetProp(handle_, c.property, &value), c.result);
        EXPECT_EQ(value, kUntouched);
        fm_test_stack::setResult(c.entry, FMS_SUCCESSED);
    }
}

// A report ends the wait only if its command matches the query. When it matches, a status other
// than success makes the query fail without a value, and that includes pending and numbers the
// library does not know. The signal strength is the exception: its value is taken with any status.
TEST_F(PropertyTest, AQueryTakesOnlyTheReportOfItsOwnCommand) {
    using fm_test_stack::EventRecord;
    const struct {
        const char *name;
        uint32_t property;
        const char *entry;
        std::vector<EventRecord> answers;  // as timer messages, one dispatched per poll
        uint32_t result;
        uint32_t value;
    } cases[] = {
        {"failed",
         FM_PROP_MONO_STEREO,
         "FM_GetMoSt",
         {commandStatus(FMS_CMD_GET_MOST, FMS_FAILED, 9)},
         FM_ERROR_GEN_FAILURE,
         kUntouched},
        {"invalid parameter",
         FM_PROP_DEEMPHASIS,
         "FM_GetDemphMode",
         {commandStatus(FMS_CMD_GET_DEEMPHASIS_MODE, FMS_INVALID_PARAMETER, 1)},
         FM_ERROR_GEN_FAILURE,
         kUntouched},
        {"failed (the recorded level becomes 0)",
         FM_PROP_SEARCH_LEVEL,
         "FM_GetRSSISearchLevel",
         {commandStatus(FMS_CMD_GET_RSSI_SEARCH_LEVEL, FMS_FAILED, 33)},
         FM_ERROR_GEN_FAILURE,
         kUntouched},
        {"pending is no value",
         FM_PROP_MUTE,
         "FM_GetMuteMode",
         {commandStatus(FMS_CMD_GET_MUTE_MODE, FMS_PENDING, 2)},
         FM_ERROR_GEN_FAILURE,
         kUntouched},
        {"status beyond the known ones",
         FM_PROP_STEREO_BLEND,
         "FM_GetMostBlend",
         {commandStatus(FMS_CMD_GET_MOST_BLEND, 20, 4)},
         FM_ERROR_GEN_FAILURE,
         kUntouched},
        // A report of another command first: the wait goes on to its own.
        {"get rssi first",
         FM_PROP_MONO_STEREO,
         "FM_GetMoSt",
         {commandStatus(FMS_CMD_GET_RSSI, FMS_SUCCESSED, 42),
          commandStatus(FMS_CMD_GET_MOST, FMS_SUCCESSED, 5)},
         FM_ERROR_SUCCESS,
         5},
        {"get Mo/St first",
         FM_PROP_DEEMPHASIS,
         "FM_GetDemphMode",
         {commandStatus(FMS_CMD_GET_MOST, FMS_SUCCESSED, 1),
          commandStatus(FMS_CMD_GET_DEEMPHASIS_MODE, FMS_SUCCESSED, 2)},
         FM_ERROR_SUCCESS,
         2},
        {"get Mo/St blend first",
         FM_PROP_MUTE,
         "FM_GetMuteMode",
         {commandStatus(FMS_CMD_GET_MOST_BLEND, FMS_SUCCESSED, 7),
          commandStatus(FMS_CMD_GET_MUTE_MODE, FMS_SUCCESSED, 0)},
         FM_ERROR_SUCCESS,
         1},
        {"a failed other query first",
         FM_PROP_STEREO_BLEND,
         "FM_GetMostBlend",
         {commandStatus(FMS_CMD_GET_MUTE_MODE, FMS_FAILED, 0),
          commandStatus(FMS_CMD_GET_MOST_BLEND, FMS_SUCCESSED, 4)},
         FM_ERROR_SUCCESS,
         4},
        {"get rssi search level first",
         FM_PROP_RSSI,
         "FM_RssiGet",
         {commandStatus(FMS_CMD_GET_RSSI_SEARCH_LEVEL, FMS_SUCCESSED, 3),
          commandStatus(FMS_CMD_GET_RSSI, FMS_SUCCESSED, 61)},
         FM_ERROR_SUCCESS,
         61},
        // The signal strength is taken whatever the report's status.
        {"signal strength with a status beyond the known ones",
         FM_PROP_RSSI,
         "FM_RssiGet",
         {commandStatus(FMS_CMD_GET_RSSI, 20, 77)},
         FM_ERROR_SUCCESS,
         77},
        {"signal strength failed",
         FM_PROP_RSSI,
         "FM_RssiGet",
         {commandStatus(FMS_CMD_GET_RSSI, FMS_FAILED, 12)},
         FM_ERROR_SUCCESS,
         12},
    };
    openPowered();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Timer messages are served on this thread in the order given, so the foreign report is
        // certain to be seen before the right one. In the mute row the blend value 7 would read as
        // sound on, 0; the expected 1 can only come from the second report, with code 0.
        fm_test_stack::setAnswer(c.entry, c.answers, Delivery::CallerTimer);
        uint32_t value = kUntouched;
        EXPECT_EQ(FMGetProp(handle_, c.property, &value), c.result);
        EXPECT_EQ(value, c.value);
        fm_test_stack::reset();  // the default answers again; the receiver stays on
    }
}

// This ties the two translations together: muted goes out as code 0 and must come back as 1, and
// sound on goes out as 2 and must come back as 0. A change to the codes sent has to be matched in
// the reading. The sequence 1, 0, 1 covers the change in both directions.
TEST_F(PropertyTest, TheMuteReadsBackAsSetFromAStackThatEchoesTheCode) {
    openPowered();
    for (uint32_t muted : {1u, 0u, 1u}) {
        SCOPED_TRACE(muted);
        fm_test_stack::clearCalls();
        ASSERT_EQ(FMSetProp(handle_, FM_PROP_MUTE, muted), FM_ERROR_SUCCESS);
        const std::vector<Call> sent = fm_test_stack::calls();
        // These checks stop the test before sent[0] is used on an empty list or on a different
        // call.
        ASSERT_EQ(sent.size(), 1u);
        ASSERT_EQ(sent[0].entry, "FM_MuteRadio");
        // The code that was really sent is fed back as the report. It is the second argument; the
        // first is the handle.
        fm_test_stack::setAnswer(
            "FM_GetMuteMode",
            {commandStatus(FMS_CMD_GET_MUTE_MODE, FMS_SUCCESSED, sent[0].args[1])},
            Delivery::StackThread);
        uint32_t value = kUntouched;
        EXPECT_EQ(FMGetProp(handle_, FM_PROP_MUTE, &value), FM_ERROR_SUCCESS);
        EXPECT_EQ(value, muted);
    }
}

// Ends the polling wait under way on this thread as if its 5000 ms had passed: the clock
// stands still until the wait serves the timer message posted here, which moves it on.
class ClockJump {
  public:
    // The clock is frozen before the message is posted, so that the wait measures its start from
    // kStart. Serving the message moves the count from 65536 to 70536, exactly 5000 later. If the
    // message were not posted, the frozen clock would never let the wait run out, hence the check
    // on the posting.
    ClockJump() {
        platform::hooks::setTickCount(kStart);
        EXPECT_TRUE(platform::postTimerMessage(platform::currentThreadId(), &jump, nullptr));
    }
    // The real clock returns at the end of the scope, so the object should enclose just the one
    // query that is meant to time out.
    ~ClockJump() { platform::hooks::useRealTickCount(); }
    // A copy would bring back the real clock when destroyed, while the original still relied on
    // the frozen one.
    ClockJump(const ClockJump &) = delete;
    ClockJump &operator=(const ClockJump &) = delete;

  private:
    static constexpr uint32_t kStart = 0x10000;
    // It runs on the waiting thread, from inside the wait, and so works only for waits that
    // dispatch timer messages.
    static void jump(void *) { platform::hooks::setTickCount(kStart + 5000); }
};

// A query that times out leaves an answer still owed by the stack. These expectations require the
// library to keep track of that per command, so that the late answer is charged to the query that
// gave up and not to the next one. Late and unrequested answers carry 0 and the right ones 1, so a
// mix-up shows in the value.
TEST_F(PropertyTest, AQueryTakesOnlyTheAnswerToItself) {
    // The first query's answer comes only once the next query of that command waits: it is
    // the first query's, and the next one waits on for its own.
    const struct {
        uint32_t property;
        const char *entry;
        uint8_t command;
    } cases[] = {
        {FM_PROP_MONO_STEREO, "FM_GetMoSt", FMS_CMD_GET_MOST},
        {FM_PROP_RSSI, "FM_RssiGet", FMS_CMD_GET_RSSI},
    };
    openPowered();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entry);
        // Without an answer the first query can only time out, which leaves one answer
        // outstanding.
        fm_test_stack::clearAnswer(c.entry);
        uint32_t value = kUntouched;
        {
            ClockJump timeOut;
            EXPECT_EQ(FMGetProp(handle_, c.property, &value), FM_ERROR_GEN_FAILURE);
        }
        EXPECT_EQ(value, kUntouched);
        // Both messages are served during the same wait. The 0 settles the query that timed out,
        // and the wait must go on to the 1.
        fm_test_stack::setAnswer(c.entry,
                                 {commandStatus(c.command, FMS_SUCCESSED, 0),
                                  commandStatus(c.command, FMS_SUCCESSED, 1)},
                                 Delivery::CallerTimer);
        EXPECT_EQ(FMGetProp(handle_, c.property, &value), FM_ERROR_SUCCESS);
        EXPECT_EQ(value, 1u);
        // A late answer that arrives while no query waits is nobody's.
        fm_test_stack::clearAnswer(c.entry);
        {
            ClockJump timeOut;
            EXPECT_EQ(FMGetProp(handle_, c.property, &value), FM_ERROR_GEN_FAILURE);
        }
        // This time the late answer arrives between two queries and settles the debt there. If it
        // were simply ignored, the 1 of the next query would be taken for the late answer, and
        // that query would time out.
        ASSERT_TRUE(fm_test_stack::deliverNow(commandStatus(c.command, FMS_SUCCESSED, 0)));
        fm_test_stack::setAnswer(c.entry, {commandStatus(c.command, FMS_SUCCESSED, 1)},
                                 Delivery::StackThread);
        EXPECT_EQ(FMGetProp(handle_, c.property, &value), FM_ERROR_SUCCESS);
        EXPECT_EQ(value, 1u);
        // Nor is an answer that nobody asked for.
        ASSERT_TRUE(fm_test_stack::deliverNow(commandStatus(c.command, FMS_SUCCESSED, 0)));
        // Nothing was outstanding when the extra 0 came in. It must neither be kept for this
        // query, which would then read 0, nor upset the count of answers owed, which would make
        // the query miss its own 1.
        EXPECT_EQ(FMGetProp(handle_, c.property, &value), FM_ERROR_SUCCESS);
        EXPECT_EQ(value, 1u);
    }
}

// The library skips FM_SetBand when it believes the stack is already in the right band. That
// belief may change only when the stack accepts the switch; otherwise the last tune would go out
// alone and 80000 would be sent to a stack still in band 0.
TEST_F(PropertyTest, ARefusedStackBandIsNotTakenForTheOneInUse) {
    // The stack stays in band 0, so a tune into band 1 must switch it first.
    openPowered(0);
    // A frequency above 91000 makes sure the stack band is 0 before the refusal.
    ASSERT_EQ(FMSetProp(handle_, FM_PROP_FREQUENCY, 100000), FM_ERROR_SUCCESS);
    fm_test_stack::setResult("FM_SetBand", FMS_FAILED);
    EXPECT_EQ(FMSetProp(handle_, FM_PROP_BAND, 1), FM_ERROR_INVALID_PARAMETER);
    // The stack accepts again, so the switch needed by the next tune can go through.
    fm_test_stack::setResult("FM_SetBand", FMS_SUCCESSED);
    fm_test_stack::clearCalls();
    ASSERT_EQ(FMSetProp(handle_, FM_PROP_FREQUENCY, 80000), FM_ERROR_SUCCESS);
    EXPECT_THAT(fm_test_stack::calls(),
                ElementsAre(Call{"FM_SetBand", {H, 1}}, Call{"FM_Tune", {H, 80000}}));
}

// Both properties come from one status record, which is fetched anew for each read and needs no
// power. The three fields are given different values so that a mix-up shows: the audio path is the
// third, 0xC, and the status the second, 0xB.
TEST_F(PropertyTest, StatusRecordGivesAudioPathAndStatusWithoutPower) {
    open();
    fm_test_stack::setStatusRecord(0xA, 0xB, 0xC);
    const struct {
        uint32_t property;
        uint32_t expected;
    } cases[] = {{FM_PROP_AUDIO_PATH, 0xC}, {FM_PROP_STATUS, 0xB}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.property);
        fm_test_stack::clearCalls();
        uint32_t value = kUntouched;
        EXPECT_EQ(FMGetProp(handle_, c.property, &value), FM_ERROR_SUCCESS);
        EXPECT_EQ(value, c.expected);
        EXPECT_THAT(fm_test_stack::calls(), ElementsAre(Call{"FM_GetCurrentStatus", {H}}));
    }
}

// The answers are posted to the calling thread, which is itself busy waiting. They arrive only
// because the query's wait dispatches timer messages as it polls; the power-on wait does not, and
// times out on such an answer. The signal strength and an ordinary query are both tried.
TEST_F(PropertyTest, PollingReportsThroughATimerMessageOfTheWaitingThreadArrive) {
    openPowered();
    fm_test_stack::setAnswer("FM_RssiGet", {commandStatus(FMS_CMD_GET_RSSI, FMS_SUCCESSED, 17)},
                             Delivery::CallerTimer);
    fm_test_stack::setAnswer("FM_GetMoSt", {commandStatus(FMS_CMD_GET_MOST, FMS_SUCCESSED, 5)},
                             Delivery::CallerTimer);
    uint32_t value = kUntouched;
    EXPECT_EQ(FMGetProp(handle_, FM_PROP_RSSI, &value), FM_ERROR_SUCCESS);
    EXPECT_EQ(value, 17u);
    EXPECT_EQ(FMGetProp(handle_, FM_PROP_MONO_STEREO, &value), FM_ERROR_SUCCESS);
    EXPECT_EQ(value, 5u);
}

// The answer comes in before FM_RssiGet has returned. The query must count as waiting before the
// entry is called, or this report would be treated as one nobody asked for and the read would time
// out.
TEST_F(PropertyTest, PollingReportsBeforeTheWaitAreNotLost) {
    openPowered();
    fm_test_stack::setAnswer("FM_RssiGet", {commandStatus(FMS_CMD_GET_RSSI, FMS_SUCCESSED, 23)},
                             Delivery::InsideEntry);
    uint32_t value = kUntouched;
    EXPECT_EQ(FMGetProp(handle_, FM_PROP_RSSI, &value), FM_ERROR_SUCCESS);
    EXPECT_EQ(value, 23u);
}

// The two query time-outs: 5000 ms each.
TEST_F(PropertyTest, UnansweredSignalStrengthTimesOutWithGenFailure) {
    openPowered();
    // The default answer is removed, and with no ClockJump here the wait runs its full time.
    fm_test_stack::clearAnswer("FM_RssiGet");
    uint32_t value = kUntouched;
    EXPECT_EQ(FMGetProp(handle_, FM_PROP_RSSI, &value), FM_ERROR_GEN_FAILURE);
    EXPECT_EQ(value, kUntouched);
}

TEST_F(PropertyTest, UnansweredQueryFailsWithGenFailure) {
    // A report of another command does not end the wait either.
    openPowered();
    // The deemphasis is recorded as 1, and the foreign report below also carries 1. Neither may
    // stand in for the missing answer: the query has to fail and leave the caller's variable as it
    // was.
    ASSERT_EQ(FMSetProp(handle_, FM_PROP_DEEMPHASIS, 1), FM_ERROR_SUCCESS);
    fm_test_stack::setAnswer("FM_GetDemphMode", {commandStatus(FMS_CMD_GET_MOST, FMS_SUCCESSED, 1)},
                             Delivery::StackThread);
    uint32_t value = kUntouched;
    EXPECT_EQ(FMGetProp(handle_, FM_PROP_DEEMPHASIS, &value), FM_ERROR_GEN_FAILURE);
    EXPECT_EQ(value, kUntouched);
}

}  // namespace
}  // namespace fm_session_test
