/*
 * Calls the pump's hooks with frequency changes and batches of group records, and checks the
 * results through the exports and the recording callback. A group's characters are expected in the
 * name once it has been decoded a single time, whatever its error flags. The last test covers the
 * session handle and wake event without the decoder fixture.
 */
#include "station_events.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "decoder_fixture.hpp"

namespace rdstest {
namespace {

using ::testing::ElementsAre;

using StationEventsTest = DecoderTest;

RdsGroupRecord record(const Group &g, uint32_t errorFlags = 0) {
    return {sizeof(RdsGroupRecord), g[0], g[1], g[2], g[3], errorFlags};
}

TEST_F(StationEventsTest, FrequencyChangeIsStoredBeforeItIsAnnounced) {
    RdsRegisterCallback(recordingCallback);
    const uint32_t reasons[] = {FM_REASON_TUNED, FM_REASON_SEEK_ENDED, FM_REASON_SEEK_BAND_LIMIT,
                                FM_REASON_STACK_REPORT};
    uint32_t frequency = 87500;
    for (uint32_t reason : reasons) {
        SCOPED_TRACE(reason);
        callbackRecords().clear();
        tavrin::onFrequencyChange(frequency, reason);
        ASSERT_EQ(callbackRecords().size(), 1u);
        EXPECT_EQ(callbackRecords()[0].code, RdsCbFrequencyBase + static_cast<int32_t>(reason));
        // Read during the callback, so it holds the new value only if the store came first.
        EXPECT_EQ(callbackRecords()[0].seen.frequency, static_cast<int32_t>(frequency));
        EXPECT_EQ(RdsGetFrequency(), static_cast<int32_t>(frequency));
        frequency += 100;
    }
}

TEST_F(StationEventsTest, FrequencyChangeKeepsTheDecodedStationUntilNewGroupsArrive) {
    for (int s = 0; s < 4; ++s) decode(group0A(s, chars2('S' + s, 'a' + s), {.pty = 3}, 0x1234));
    decode(textSegment("Hello, world!   ", 0, 0));
    decode(anyGroup(8, 0, 0, 0, 0));
    decode(anyGroup(14, 0, 0, 0, 0));
    decode(group4A(45218, 14, 30, 0));
    const Snapshot before = snapshot();

    tavrin::onFrequencyChange(101300, FM_REASON_SEEK_ENDED);
    // Only these two members may differ after the change; the rest of the snapshot must stay as it
    // was.
    Snapshot expected = before;
    expected.seen = {0, 0, 0};
    expected.frequency = 101300;
    EXPECT_EQ(snapshot(), expected);
}

// Segments 0 to 3 come once each, segment 1 with block D errored and segment 2 with A and B
// errored, and the name is still "ABCDEFGH". The five log lines follow the order of the batch.
TEST_F(StationEventsTest, BatchDecodesEveryGroupInOrderErroredOnesToo) {
    const RdsGroupRecord batch[] = {
        record(group0A(0, chars2('A', 'B'))),
        record(group0A(1, chars2('C', 'D')), RDS_BLOCK_D_ERRORED),
        record(group0A(2, chars2('E', 'F')), RDS_BLOCK_A_ERRORED | RDS_BLOCK_B_ERRORED),
        record(anyGroup(8, 0, 0, 0, 0), RDS_BLOCK_C_ERRORED),
        record(group0A(3, chars2('G', 'H'))),
    };
    tavrin::onGroupBatch(batch, 5);
    EXPECT_EQ(psName(), u"ABCDEFGH");
    EXPECT_EQ(groupInfo()[0], 1);
    EXPECT_THAT(lines, ElementsAre(u"GroupType=0A\r\n", u"GroupType=0A\r\n", u"GroupType=0A\r\n",
                                   u"GroupType=8A\r\n", u"GroupType=0A\r\n"));
}

// The second record would make the name "ABCD", so "AB" shows that the count is obeyed. A count of
// zero and a null pointer add no log line.
TEST_F(StationEventsTest, BatchReadsOnlyTheGivenCount) {
    const RdsGroupRecord batch[] = {record(group0A(0, chars2('A', 'B'))),
                                    record(group0A(1, chars2('C', 'D')))};
    tavrin::onGroupBatch(batch, 1);
    EXPECT_EQ(psName(), u"AB");
    tavrin::onGroupBatch(batch, 0);
    tavrin::onGroupBatch(nullptr, 3);
    EXPECT_EQ(lines.size(), 1u);
}

TEST(SessionFields, HandleAndWakeEventAreStoredAndTakenOnce) {
    int session = 0, event = 0;
    tavrin::setSessionHandle(&session);
    tavrin::setWakeEvent(&event);
    EXPECT_EQ(tavrin::sessionHandle(), &session);
    EXPECT_EQ(tavrin::wakeEvent(), &event);
    EXPECT_EQ(tavrin::takeWakeEvent(), &event);
    EXPECT_EQ(tavrin::wakeEvent(), nullptr);
    EXPECT_EQ(tavrin::takeWakeEvent(), nullptr);
    // The handle points to a local, so it is cleared before the test returns.
    tavrin::setSessionHandle(nullptr);
    EXPECT_EQ(tavrin::sessionHandle(), nullptr);
}

}  // namespace
}  // namespace rdstest
