// The stack's events: debug lines, frequency reports, tune and seek statuses with the band-2
// continuation.
#include <optional>

#include "session_fixture.hpp"

namespace fm_session_test {
namespace {

using fm_test_stack::commandStatus;
using fm_test_stack::deliverNow;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Holds a copy of the three fields the tests compare, so an expectation does not depend on how
// long a queued FmNotification record stays valid. The defaulted equality compares the three
// fields, which lets ElementsAre match whole notices.
struct Notice {
    uint32_t kind;
    uint32_t frequency;
    uint32_t reason;
    bool operator==(const Notice &) const = default;
};

// GoogleTest finds this through argument-dependent lookup when it prints a mismatch, so it has to
// stay in the same namespace as Notice; without it a failure would show raw bytes.
std::ostream &operator<<(std::ostream &out, const Notice &n) {
    return out << "{kind " << n.kind << ", " << n.frequency << " kHz, reason " << n.reason << "}";
}

// Adds a client event to the session fixture, plus helpers that read the two things a stack event
// can change for a client: the queued notices and the stored frequency.
class StackEventTest : public SessionTest {
  protected:
    void SetUp() override {
        // The base set-up comes first because it resets the stack, the hooks and the debug log
        // that the tests here start from. A fatal failure in the assertion below keeps the test
        // body from running.
        SessionTest::SetUp();
        event_ = PlatformCreateEvent();
        ASSERT_NE(event_, nullptr);
    }
    void TearDown() override {
        // The base tear-down closes the session, so the event it may be registered with outlives
        // it. Closing the event first would leave an open session holding a dead handle.
        SessionTest::TearDown();
        PlatformCloseEvent(event_);
    }

    // Powered on with a client event registered and the queue empty.
    void openWithClient(uint32_t band = 0) {
        openPowered(band);
        // ASSERT_EQ returns only from this helper, not from the calling test, so after a failed
        // registration the test still runs on, already marked as failed.
        ASSERT_EQ(FMRegisterEvent(handle_, event_), FM_ERROR_SUCCESS);
    }

    // Every frequency notice queued since the last call.
    std::vector<Notice> notices() {
        // Drains the queue until the library hands back a null record. Records of another kind are
        // taken out and dropped, so an empty result means no frequency notice, not an empty queue.
        std::vector<Notice> out;
        for (;;) {
            // Set to null on each round, so a failing call that leaves the pointer untouched ends
            // the loop instead of repeating the previous record.
            FmNotification *record = nullptr;
            EXPECT_EQ(FMGetNotification(handle_, &record), FM_ERROR_SUCCESS);
            if (record == nullptr) return out;
            if (record->kind == FmNotifyFrequency) {
                out.push_back({record->kind, record->frequency, record->reason});
            }
        }
    }

    // Reads the frequency the library has stored, which the tests check apart from the notices
    // because a status may change one without the other. A failed read that writes nothing gives
    // 0.
    uint32_t frequency() {
        uint32_t value = 0;
        EXPECT_EQ(FMGetProp(handle_, FM_PROP_FREQUENCY, &value), FM_ERROR_SUCCESS);
        return value;
    }

    void *event_ = nullptr;
};

TEST_F(StackEventTest, CommandStatusesWriteOneDebugLineEach) {
    // The value is printed as a signed 32-bit number: 0xFFFFFFFF comes out as -1 and 0x80000000 as
    // -2147483648. One unknown code is enough for the "Invalid cmd" line, which then prints both
    // codes as numbers: command 8 is known, yet status 20 turns the whole line into the numeric
    // form.
    const struct {
        uint8_t command;
        uint8_t status;
        uint32_t value;
        const char *line;
    } cases[] = {
        {FMS_CMD_POWER_ON, FMS_SUCCESSED, 0,
         "Status: cmd: power on, status: successed, value: 0 .\r\n"},
        {FMS_CMD_HANDLE_HW_MAL, FMS_FAILED_ALREADY_PENDING, 5,
         "Status: cmd: handle hw mal, status: failed already pending, value: 5 .\r\n"},
        {FMS_CMD_TUNE, FMS_PENDING, 0xFFFFFFFFu,
         "Status: cmd: tune, status: pending, value: -1 .\r\n"},
        {FMS_CMD_SET_RDS_RBDS_MODE, FMS_PENDING_UPDATE_CMD_PARAMS, 7,
         "Status: cmd: set RDS/RBDS mode, status: pending update cmd params, value: 7 .\r\n"},
        // The known codes without names.
        {FMS_CMD_LAST, FMS_STATUS_LAST, 1,
         "Status: cmd: (unnamed), status: (unnamed), value: 1 .\r\n"},
        {FMS_CMD_LAST, FMS_SUCCESSED, 2,
         "Status: cmd: (unnamed), status: successed, value: 2 .\r\n"},
        {40, FMS_SUCCESSED, 7, "Invalid cmd: 40, status: 0, value: 7 .\r\n"},
        {FMS_CMD_GET_RSSI, 20, 3, "Invalid cmd: 8, status: 20, value: 3 .\r\n"},
        {255, 255, 0x80000000u, "Invalid cmd: 255, status: 255, value: -2147483648 .\r\n"},
    };
    // The session is opened but not powered on, so these lines are expected with the receiver off
    // as well.
    open();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        ASSERT_TRUE(deliverNow(commandStatus(c.command, c.status, c.value)));
        // Taking the log empties it, so each case sees only its own line, and ElementsAre also
        // fails on a second one. The line must have been written by the time deliverNow returns.
        EXPECT_THAT(DebugLog::take(), ElementsAre(c.line));
    }
}

TEST_F(StackEventTest, EventTypesOutsideOneToEightWriteTheInvalidLine) {
    // A case without a line is a type inside the range whose bare event must leave the log empty;
    // 0 and 9 sit just outside the two ends of the range.
    const struct {
        uint8_t type;
        std::optional<std::string> line;
    } cases[] = {
        {0, "Invalid event type: 0 \r\n"},
        {9, "Invalid event type: 9 \r\n"},
        {200, "Invalid event type: 200 \r\n"},
        {3, std::nullopt},
        {4, std::nullopt},
        {6, std::nullopt},
    };
    open();
    for (const auto &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        ASSERT_TRUE(deliverNow(fm_test_stack::bareEvent(c.type)));
        if (c.line) {
            EXPECT_THAT(DebugLog::take(), ElementsAre(*c.line));
        } else {
            EXPECT_THAT(DebugLog::take(), IsEmpty());
        }
    }
    ASSERT_TRUE(deliverNow(fm_test_stack::byteEvent(0x55)));
    EXPECT_THAT(DebugLog::take(), IsEmpty());
}

// Two kinds of stack event carry a frequency and differ only in the reason the client sees: the
// frequency event counts as a tune, the frequency report as a report of the stack. Both must also
// update the stored property.
TEST_F(StackEventTest, FrequencyReportsArePublished) {
    openWithClient();
    ASSERT_TRUE(deliverNow(fm_test_stack::frequencyEvent(99100)));
    EXPECT_THAT(notices(), ElementsAre(Notice{FmNotifyFrequency, 99100, FM_REASON_TUNED}));
    EXPECT_EQ(frequency(), 99100u);
    ASSERT_TRUE(deliverNow(fm_test_stack::frequencyReport(101300)));
    EXPECT_THAT(notices(), ElementsAre(Notice{FmNotifyFrequency, 101300, FM_REASON_STACK_REPORT}));
    EXPECT_EQ(frequency(), 101300u);
}

TEST_F(StackEventTest, TuneAndSeekStatusesArePublishedWithTheirReasons) {
    // The band matters only for the band-limit status. At 91000 in band 1 and at 87500 in band 0
    // the seek simply ends, although band 2 would carry on from the same frequencies; 91001 and
    // 87499 lie 1 kHz outside the range in which band 2 does so.
    const struct {
        uint32_t band;
        uint8_t command;
        uint8_t status;
        uint32_t kHz;
        uint32_t reason;
    } cases[] = {
        {0, FMS_CMD_TUNE, FMS_SUCCESSED, 95000, FM_REASON_TUNED},
        {0, FMS_CMD_SEEK, FMS_SEEK_SUCCESSED, 96000, FM_REASON_SEEK_ENDED},
        {2, FMS_CMD_SEEK, FMS_SEEK_STOPPED, 89000, FM_REASON_SEEK_ENDED},
        {0, FMS_CMD_SEEK, FMS_STOP_SEEK, 97000, FM_REASON_SEEK_ENDED},
        {0, FMS_CMD_SEEK, FMS_SUCCESSED, 98000, FM_REASON_SEEK_ENDED},
        {0, FMS_CMD_SEEK, FMS_SEEK_REACHED_BAND_LIMIT, 108000, FM_REASON_SEEK_BAND_LIMIT},
        {1, FMS_CMD_SEEK, FMS_SEEK_REACHED_BAND_LIMIT, 91000, FM_REASON_SEEK_BAND_LIMIT},
        {0, FMS_CMD_SEEK, FMS_SEEK_REACHED_BAND_LIMIT, 87500, FM_REASON_SEEK_BAND_LIMIT},
        // Band 2 carries a seek over only between 87500 and 91000.
        {2, FMS_CMD_SEEK, FMS_SEEK_REACHED_BAND_LIMIT, 91001, FM_REASON_SEEK_BAND_LIMIT},
        {2, FMS_CMD_SEEK, FMS_SEEK_REACHED_BAND_LIMIT, 87499, FM_REASON_SEEK_BAND_LIMIT},
        {2, FMS_CMD_SEEK, FMS_SEEK_REACHED_BAND_LIMIT, 108000, FM_REASON_SEEK_BAND_LIMIT},
    };
    openWithClient();
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.band << " cmd " << int(c.command) << " status "
                                        << int(c.status) << " " << c.kHz);
        ASSERT_EQ(FMSetProp(handle_, FM_PROP_BAND, c.band), FM_ERROR_SUCCESS);
        // Drops the calls made by setting the band, so that the empty call list expected below
        // proves the status itself started no continuation.
        fm_test_stack::clearCalls();
        ASSERT_TRUE(deliverNow(commandStatus(c.command, c.status, c.kHz)));
        EXPECT_THAT(notices(), ElementsAre(Notice{FmNotifyFrequency, c.kHz, c.reason}));
        EXPECT_EQ(frequency(), c.kHz);
        EXPECT_THAT(fm_test_stack::calls(), IsEmpty());
    }
}

TEST_F(StackEventTest, SeekStoppedAtABandEdgeInBandTwoCarriesOnInTheOtherBand) {
    // The direction follows the stack band left by the set-up tune, not the edge reported. From
    // 80000 the stack is in band 1, so the continuation goes to band 0 and seeks with a last
    // argument of 1, at 91000 and at 87500 alike. From 100000 it is in band 0, so the same 87500
    // leads to band 1 and a last argument of 0.
    const struct {
        uint32_t setupKHz;  // tuned first, which leaves the stack band at 1 or 0
        uint32_t edgeKHz;
        std::vector<Call> calls;
    } cases[] = {
        {80000, 91000, {{"FM_SetBand", {H, 0}}, {"FM_Tune", {H, 91000}}, {"FM_Seek", {H, 0, 1}}}},
        {100000, 87500, {{"FM_SetBand", {H, 1}}, {"FM_Tune", {H, 87500}}, {"FM_Seek", {H, 0, 0}}}},
        {80000, 87500, {{"FM_SetBand", {H, 0}}, {"FM_Tune", {H, 87500}}, {"FM_Seek", {H, 0, 1}}}},
    };
    openWithClient(2);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.edgeKHz);
        // Tuning puts the stack into the band the case needs. The notices and calls this causes
        // are then discarded, so the checks below see the continuation alone.
        ASSERT_EQ(FMSetProp(handle_, FM_PROP_FREQUENCY, c.setupKHz), FM_ERROR_SUCCESS);
        notices();
        fm_test_stack::clearCalls();
        ASSERT_TRUE(
            deliverNow(commandStatus(FMS_CMD_SEEK, FMS_SEEK_REACHED_BAND_LIMIT, c.edgeKHz)));
        // Compares order as well as content: the band has to be switched before the tune to the
        // edge, and the seek can only start from there.
        EXPECT_EQ(fm_test_stack::calls(), c.calls);
        EXPECT_THAT(notices(), IsEmpty());
        // While the seek is carried on, the client is told nothing and the stored frequency stays
        // at the set-up value, not at the edge.
        EXPECT_EQ(frequency(), c.setupKHz);
        // The continuation's own tune is swallowed once; the next one is published.
        ASSERT_TRUE(deliverNow(commandStatus(FMS_CMD_TUNE, FMS_SUCCESSED, c.edgeKHz)));
        EXPECT_THAT(notices(), IsEmpty());
        ASSERT_TRUE(deliverNow(commandStatus(FMS_CMD_SEEK, FMS_SEEK_SUCCESSED, 89300)));
        EXPECT_THAT(notices(), ElementsAre(Notice{FmNotifyFrequency, 89300, FM_REASON_SEEK_ENDED}));
    }
}

TEST_F(StackEventTest, ASeekAnsweredWithAFailureEndsAsFailedWhereTheReceiverIs) {
    // The failure's value is no frequency: the notice names the one the receiver is on.
    const uint8_t failures[] = {FMS_FAILED,
                                FMS_PENDING,
                                FMS_INVALID_PARAMETER,
                                FMS_BT_NOT_INITIALIZED,
                                FMS_FAILED_FM_NOT_ON,
                                FMS_FM_ALREADY_ON,
                                FMS_PENDING_UPDATE_CMD_PARAMS,
                                FMS_FAILED_ALREADY_PENDING,
                                FMS_STATUS_LAST,
                                200};
    openWithClient();
    ASSERT_EQ(FMSetProp(handle_, FM_PROP_FREQUENCY, 95000), FM_ERROR_SUCCESS);
    for (uint8_t status : failures) {
        SCOPED_TRACE(static_cast<int>(status));
        // Each status needs a seek of its own, since the failure before it has already ended the
        // last one. The status value is sent as 0, so a library that took it for a frequency would
        // show 0 instead of 95000. Pending and the unknown code 200 count as failures here too.
        ASSERT_EQ(FMSeek(handle_, FM_SEEK_UP), FM_ERROR_SUCCESS);
        ASSERT_TRUE(deliverNow(commandStatus(FMS_CMD_SEEK, status, 0)));
        EXPECT_THAT(notices(),
                    ElementsAre(Notice{FmNotifyFrequency, 95000, FM_REASON_SEEK_FAILED}));
        EXPECT_EQ(frequency(), 95000u);
    }
}

TEST_F(StackEventTest, ARefusedStepOfTheCarriedOverSeekEndsItAsFailedAtTheEdge) {
    // Each row lists the calls up to and including the refused one; a step after the refusal would
    // make the list longer and fail the comparison.
    const struct {
        const char *entry;
        std::vector<Call> calls;
    } refusals[] = {
        {"FM_SetBand", {{"FM_SetBand", {H, 0}}}},
        {"FM_Tune", {{"FM_SetBand", {H, 0}}, {"FM_Tune", {H, 91000}}}},
        {"FM_Seek", {{"FM_SetBand", {H, 0}}, {"FM_Tune", {H, 91000}}, {"FM_Seek", {H, 0, 1}}}},
    };
    openWithClient(2);
    for (const auto &r : refusals) {
        SCOPED_TRACE(r.entry);
        ASSERT_EQ(FMSetProp(handle_, FM_PROP_FREQUENCY, 80000), FM_ERROR_SUCCESS);
        notices();
        fm_test_stack::clearCalls();
        fm_test_stack::setResult(r.entry, FMS_FAILED);
        ASSERT_TRUE(deliverNow(commandStatus(FMS_CMD_SEEK, FMS_SEEK_REACHED_BAND_LIMIT, 91000)));
        // Restored before the next pass, whose set-up tune and earlier steps need the entry to
        // succeed: the FM_Tune row, for example, expects FM_SetBand to be accepted first.
        fm_test_stack::setResult(r.entry, FMS_SUCCESSED);
        EXPECT_EQ(fm_test_stack::calls(), r.calls);
        EXPECT_THAT(notices(),
                    ElementsAre(Notice{FmNotifyFrequency, 91000, FM_REASON_SEEK_FAILED}));
        // Unlike an accepted continuation, which leaves the stored frequency at 80000, a refused
        // one moves it to the edge where the seek stopped.
        EXPECT_EQ(frequency(), 91000u);
    }
}

TEST_F(StackEventTest, ValuesWrittenInTheMachinesByteOrderReadBack) {
    // The stack writes each field as its type's value in memory; every byte of these differs.
    openWithClient();
    // 99500 is 0x000184AC, with the bytes 00, 01, 84 and AC. Read in the opposite order it would
    // be 0xAC840100, so a wrong byte order cannot pass unnoticed.
    ASSERT_TRUE(deliverNow(commandStatus(FMS_CMD_TUNE, FMS_SUCCESSED, 99500)));
    EXPECT_THAT(notices(), ElementsAre(Notice{FmNotifyFrequency, 99500, FM_REASON_TUNED}));
    ASSERT_TRUE(deliverNow(fm_test_stack::frequencyEvent(101700)));
    EXPECT_THAT(notices(), ElementsAre(Notice{FmNotifyFrequency, 101700, FM_REASON_TUNED}));
    ASSERT_TRUE(deliverNow(fm_test_stack::frequencyReport(88100)));
    EXPECT_THAT(notices(), ElementsAre(Notice{FmNotifyFrequency, 88100, FM_REASON_STACK_REPORT}));
    // The answer has to be in place before the property is read, because FMGetProp gets the signal
    // value from the status the stack sends for FM_RssiGet.
    fm_test_stack::setAnswer("FM_RssiGet",
                             {commandStatus(FMS_CMD_GET_RSSI, FMS_SUCCESSED, 0x01020304)},
                             fm_test_stack::Delivery::InsideEntry);
    uint32_t signal = 0;
    EXPECT_EQ(FMGetProp(handle_, FM_PROP_RSSI, &signal), FM_ERROR_SUCCESS);
    EXPECT_EQ(signal, 0x01020304u);

    // The 16-bit count of an RDS chunk: 25 groups, 300 (0x012C) bytes.
    std::vector<uint8_t> bytes;
    const uint8_t status[] = {FMS_RDS_BLOCK_A, FMS_RDS_BLOCK_B, FMS_RDS_BLOCK_C, FMS_RDS_BLOCK_D};
    // Each group has 4 blocks of 3 bytes, so 25 groups make 25 * 12 = 300 bytes. That count needs
    // both bytes of its 16-bit field; swapped, it would read as 0x2C01, or 11265.
    for (int group = 0; group < 25; ++group) {
        // The group number goes into the low bits of block B, so every group can be told apart and
        // the last one carries 0x0418.
        const uint16_t blocks[] = {0xC201, static_cast<uint16_t>(0x0400 + group), 0xE0CD, 0x4142};
        for (int b = 0; b < 4; ++b) {
            // The block's data goes in high byte first, whatever the machine's order, followed by
            // the status byte that names the block.
            bytes.push_back(static_cast<uint8_t>(blocks[b] >> 8));
            bytes.push_back(static_cast<uint8_t>(blocks[b]));
            bytes.push_back(status[b]);
        }
    }
    ASSERT_EQ(bytes.size(), 0x012Cu);
    ASSERT_TRUE(deliverNow(fm_test_stack::rdsData(bytes)));
    // Read directly because notices() would discard a record of this kind. The frequency notices
    // were drained above, so this is the next record in the queue.
    FmNotification *record = nullptr;
    ASSERT_EQ(FMGetNotification(handle_, &record), FM_ERROR_SUCCESS);
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->kind, FmNotifyRdsGroups);
    ASSERT_EQ(record->groupCount, 25u);
    // Checking the last group shows that the chunk was read to its end and not cut short.
    EXPECT_EQ(record->groups[24].blockB, 0x0400 + 24);
}

TEST_F(StackEventTest, OnlyASuccessfulTuneIsPublished) {
    const uint8_t failures[] = {FMS_FAILED,           FMS_PENDING, FMS_INVALID_PARAMETER,
                                FMS_FAILED_FM_NOT_ON, 13,          200};
    openWithClient();
    for (uint8_t status : failures) {
        SCOPED_TRACE(static_cast<int>(status));
        // Queues a known notice and stores a known frequency first. The failed tune then carries
        // 0, so publishing or storing it would show up against 99100.
        ASSERT_TRUE(deliverNow(fm_test_stack::frequencyEvent(99100)));
        ASSERT_TRUE(deliverNow(commandStatus(FMS_CMD_TUNE, status, 0)));
        // Neither published nor stored, and the record queued before it stays.
        EXPECT_THAT(notices(), ElementsAre(Notice{FmNotifyFrequency, 99100, FM_REASON_TUNED}));
        EXPECT_EQ(frequency(), 99100u);
    }
    // The failures before it must not have left anything behind that would swallow this successful
    // tune.
    ASSERT_TRUE(deliverNow(commandStatus(FMS_CMD_TUNE, FMS_SUCCESSED, 99300)));
    EXPECT_THAT(notices(), ElementsAre(Notice{FmNotifyFrequency, 99300, FM_REASON_TUNED}));
}

TEST_F(StackEventTest, ATuneOfTheLibrarysOwnSwallowsOneReportOnlyWhenTheStackAcceptedIt) {
    // The three tunes of the library's own: the wraps of FMSeek at the ends of band 2 and the
    // continuation of a seek stopped at a band edge.
    enum class Step { WrapUp, WrapDown, Continuation };
    const struct {
        Step step;
        uint32_t kHz;  // where the step tunes
    } steps[] = {{Step::WrapUp, 76000}, {Step::WrapDown, 108000}, {Step::Continuation, 91000}};
    // Pending counts as accepted, just like success, so the step's report is expected and
    // swallowed even when it says the tune failed. After a refusal no report follows; if the
    // library still waited for one, it would swallow the next genuine tune.
    const struct {
        uint32_t result;
        std::optional<uint8_t> answer;  // the stack's "tune" report of the step, if any
    } outcomes[] = {
        {FMS_SUCCESSED, FMS_SUCCESSED}, {FMS_PENDING, FMS_SUCCESSED},
        {FMS_PENDING, FMS_FAILED},  // accepted, then failed: still the step's own report
        {FMS_FAILED, std::nullopt},     {FMS_INVALID_PARAMETER, std::nullopt},
    };
    openWithClient(2);
    for (const auto &step : steps) {
        for (const auto &o : outcomes) {
            SCOPED_TRACE(testing::Message() << "tune to " << step.kHz << ", stack " << o.result);
            // The start is the frequency that provokes the step: seeking up from 108000 wraps to
            // 76000, seeking down from 76000 wraps to 108000, and 80000 puts the stack in the band
            // from which the edge at 91000 is carried over.
            const uint32_t start = step.step == Step::WrapUp     ? 108000
                                   : step.step == Step::WrapDown ? 76000
                                                                 : 80000;
            ASSERT_EQ(FMSetProp(handle_, FM_PROP_FREQUENCY, start), FM_ERROR_SUCCESS);
            notices();
            // Set only after the start frequency has been tuned, so that the result applies to the
            // library's own tune and not to the set-up.
            fm_test_stack::setResult("FM_Tune", o.result);
            if (step.step == Step::WrapUp) {
                // The seek is expected to report success even in the outcomes where the stack
                // refuses the wrap's tune.
                EXPECT_EQ(FMSeek(handle_, FM_SEEK_UP), FM_ERROR_SUCCESS);
            } else if (step.step == Step::WrapDown) {
                EXPECT_EQ(FMSeek(handle_, FM_SEEK_DOWN), FM_ERROR_SUCCESS);
            } else {
                ASSERT_TRUE(
                    deliverNow(commandStatus(FMS_CMD_SEEK, FMS_SEEK_REACHED_BAND_LIMIT, step.kHz)));
            }
            // Put back before the next pass, whose set-up tune would otherwise be refused as well.
            fm_test_stack::setResult("FM_Tune", FMS_SUCCESSED);
            if (o.answer) {
                ASSERT_TRUE(deliverNow(commandStatus(FMS_CMD_TUNE, *o.answer, step.kHz)));
                EXPECT_THAT(notices(), IsEmpty());
            }
            // The next genuine tune is published.
            ASSERT_TRUE(deliverNow(commandStatus(FMS_CMD_TUNE, FMS_SUCCESSED, 99900)));
            EXPECT_THAT(notices(), ElementsAre(Notice{FmNotifyFrequency, 99900, FM_REASON_TUNED}));
        }
    }
}

TEST_F(StackEventTest, TheTuneOfASeekWrapIsNotPublished) {
    openWithClient(2);
    ASSERT_EQ(FMSetProp(handle_, FM_PROP_FREQUENCY, 108000), FM_ERROR_SUCCESS);
    notices();
    // Seeking up from 108000, the top of band 2, makes the library tune to 76000 first. The report
    // of that tune is withheld from the client, while the tune to 76100 after it is published as
    // usual.
    ASSERT_EQ(FMSeek(handle_, FM_SEEK_UP), FM_ERROR_SUCCESS);
    ASSERT_TRUE(deliverNow(commandStatus(FMS_CMD_TUNE, FMS_SUCCESSED, 76000)));
    EXPECT_THAT(notices(), IsEmpty());
    ASSERT_TRUE(deliverNow(commandStatus(FMS_CMD_TUNE, FMS_SUCCESSED, 76100)));
    EXPECT_THAT(notices(), ElementsAre(Notice{FmNotifyFrequency, 76100, FM_REASON_TUNED}));
}

}  // namespace
}  // namespace fm_session_test
