/*
 * Exercises the exported functions as a client would call them: what the getters return and write,
 * how they treat null outputs, and how a callback is registered, replaced, tested and removed.
 * Groups are first decoded to put known values into the global state, then the getters read them
 * back. Buffers are filled beforehand with a marker, so that the tests can tell a value that was
 * written from memory left alone. The fixture clears decoder state and callback records around
 * each test.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <tavrin.h>

#include <algorithm>
#include <thread>

#include "decoder_fixture.hpp"
#include "station_events.hpp"

namespace rdstest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using ExportsTest = DecoderTest;

TEST_F(ExportsTest, BeforeAnyDataEverythingReadsZeroOrEmpty) {
    char16_t ps[RDS_PS_UNITS];
    char16_t text[RDS_TEXT_UNITS];
    // The marker shows both that the terminator was really written and that nothing came after it.
    std::fill(std::begin(ps), std::end(ps), u'#');
    std::fill(std::begin(text), std::end(text), u'#');
    EXPECT_EQ(RdsGetPSname(ps), 0);
    EXPECT_EQ(RdsGetTxt(text), 0);
    EXPECT_EQ(ps[0], 0);
    EXPECT_EQ(text[0], 0);
    EXPECT_EQ(ps[1], u'#');  // nothing is written after the terminator
    EXPECT_EQ(text[1], u'#');

    EXPECT_EQ(snapshot(), (Snapshot{u"", u"", {}, {}, {}, {}, 0}));
    EXPECT_EQ(RdsGetFrequency(), 0);
    EXPECT_EQ(RdsDebug(), 0);
}

TEST_F(ExportsTest, IntegerGettersWriteTheirOutputsInOrder) {
    // Two groups that agree: what the decoder takes as the station's.
    for (int i = 0; i < 2; ++i)
        decode(group0A(0, 0, {.tp = 1, .pty = 7, .ta = 0, .ms = 1}, 0x5A3C));
    int32_t out[9];
    std::fill(std::begin(out), std::end(out), -99);
    EXPECT_EQ(RdsGetPI(&out[0], &out[1], &out[2], &out[3], &out[4], &out[5]), 0);
    // PI 0x5A3C splits into country 5, area 0xA and reference 0x3C. The traffic value is TP * 2 +
    // TA, here 2 for TP alone.
    EXPECT_THAT((std::vector<int32_t>(out, out + 6)), ElementsAre(5, 10, 0x3C, 2, 7, 1));

    decode(withPi(anyGroup(14, 0, 0, 0, 0), 0x5A3C));  // 14A only: seen8A 0, seen14A 1, seen4A 0
    EXPECT_EQ(RdsGetGroupInfo(&out[0], &out[1], &out[2]), 0);
    EXPECT_THAT((std::vector<int32_t>(out, out + 3)), ElementsAre(0, 1, 0));

    decode(withPi(group4A(55199, 21, 7, -4), 0x5A3C));  // 3 January 2010, 19:07 local
    EXPECT_EQ(
        RdsGetDate(&out[0], &out[1], &out[2], &out[3], &out[4], &out[5], &out[6], &out[7], &out[8]),
        0);
    // An offset of -4 half hours takes 21:07 back to 19:07 on the same day. That Sunday belongs to
    // the last ISO week of 2009, so year and week year differ.
    EXPECT_THAT(out, ElementsAre(-4, 19, 7, 2010, 1, 3, 7, 53, 2009));

    for (int cycle = 0; cycle < 2; ++cycle)
        for (int segment = 0; segment < 4; ++segment)
            decode(group0A(segment, 0, {.di = segment % 2}, 0x5A3C));
    EXPECT_EQ(RdsGetDI(&out[0], &out[1], &out[2], &out[3]), 0);
    // Segments 1 and 3 carried a set bit. Segment 3 brings d0 and segment 1 brings d2, and the
    // flags of the first cycle are published by segment 0 of the second.
    EXPECT_THAT((std::vector<int32_t>(out, out + 4)), ElementsAre(1, 0, 1, 0));
}

TEST_F(ExportsTest, PsCopyStopsAtItsTerminator) {
    for (int cycle = 0; cycle < 2; ++cycle)
        for (int s = 0; s < 4; ++s) decode(group0A(s, chars2('a' + s, 'A' + s)));
    // Longer than the getter needs, so that a unit written behind the terminator can be seen.
    char16_t buffer[RDS_PS_UNITS + 2];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    RdsGetPSname(buffer);
    EXPECT_EQ(std::u16string(buffer, 9), std::u16string(u"aAbBcCdD\0", 9));
    // Eight characters and the terminator take up units 0 to 8; this is the first one the copy
    // must leave alone.
    EXPECT_EQ(buffer[9], u'#');

    // A zero byte in the name ends the copy there.
    for (int cycle = 0; cycle < 2; ++cycle)
        for (int s = 0; s < 4; ++s) decode(group0A(s, s == 0 ? chars2('z', 'Z') : 0));
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    RdsGetPSname(buffer);
    EXPECT_EQ(std::u16string(buffer, 4), std::u16string(u"zZ\0#", 4));
}

// Each integer getter, called with its outputs at out[0..count-1] and NULL where skip[k].
struct IntegerGetter {
    // The wrapper gives getters with different numbers of parameters one call shape, so a single
    // loop can test them all. It reads only the first count pointers of the array.
    const char *name;
    int count;
    int32_t (*call)(int32_t *const *outputs);
};

const IntegerGetter kIntegerGetters[] = {
    {"RdsGetPI", 6, [](int32_t *const *o) { return RdsGetPI(o[0], o[1], o[2], o[3], o[4], o[5]); }},
    {"RdsGetDI", 4, [](int32_t *const *o) { return RdsGetDI(o[0], o[1], o[2], o[3]); }},
    {"RdsGetGroupInfo", 3, [](int32_t *const *o) { return RdsGetGroupInfo(o[0], o[1], o[2]); }},
    {"RdsGetDate", 9,
     [](int32_t *const *o) {
         return RdsGetDate(o[0], o[1], o[2], o[3], o[4], o[5], o[6], o[7], o[8]);
     }},
};

TEST_F(ExportsTest, NullOutputsAreSkippedAndTheOthersStillWritten) {
    // Something non-zero behind every output.
    decode(group0A(3, 0, {.tp = 1, .pty = 7, .ta = 1, .ms = 1, .di = 1}, 0x5A3C));
    decode(group0A(0, 0, {.tp = 1, .pty = 7, .ta = 1, .ms = 1, .di = 1}, 0x5A3C));
    decode(anyGroup(8, 0, 0, 0, 0));
    decode(anyGroup(14, 0, 0, 0, 0));
    decode(group4A(55199, 21, 7, -4));
    // No value decoded above equals -99, so an output still holding it was not written.
    constexpr int32_t kUntouched = -99;
    for (const IntegerGetter &g : kIntegerGetters) {
        SCOPED_TRACE(g.name);
        // A call with every output present supplies the reference that the calls with null outputs
        // are compared with.
        int32_t all[9];
        int32_t *allOutputs[9];
        for (int k = 0; k < 9; ++k) allOutputs[k] = &all[k];
        ASSERT_EQ(g.call(allOutputs), 0);
        // Every output left out in turn, then all of them.
        for (int skipped = -1; skipped < g.count; ++skipped) {
            // Fresh for each round, so a value written in an earlier round cannot pass for one
            // written now. A skipped index of -1 makes all outputs null, and the call must still
            // return 0.
            int32_t values[9];
            int32_t *outputs[9];
            std::fill(std::begin(values), std::end(values), kUntouched);
            for (int k = 0; k < 9; ++k)
                outputs[k] = (k == skipped || skipped == -1) ? nullptr : &values[k];
            EXPECT_EQ(g.call(outputs), 0);
            for (int k = 0; k < g.count; ++k)
                EXPECT_EQ(values[k], outputs[k] == nullptr ? kUntouched : all[k]) << "output " << k;
        }
    }
}

TEST_F(ExportsTest, NullStringBufferWritesNothingAndReturnsMinusOne) {
    for (int cycle = 0; cycle < 2; ++cycle)
        for (int s = 0; s < 4; ++s) decode(group0A(s, chars2('a' + s, 'A' + s)));
    decode(textSegment("text\r   ", 0, 0));
    decode(textSegment("text\r   ", 1, 0));
    EXPECT_EQ(RdsGetPSname(nullptr), -1);
    EXPECT_EQ(RdsGetTxt(nullptr), -1);
    EXPECT_EQ(psName(), u"aAbBcCdD");  // and a real buffer still gets the string
    EXPECT_EQ(radioText(), u"text");
}

// Plain globals are enough here: the test joins the calling thread before it reads them.
int32_t lastTestCode = 0;
std::thread::id lastTestThread;
void testCallback(int32_t code) {
    lastTestCode = code;
    lastTestThread = std::this_thread::get_id();
}

TEST_F(ExportsTest, TestCallbackRunsOnTheCallingThreadOrReportsNone) {
    EXPECT_EQ(RdsTestCallback(7), -1);
    EXPECT_EQ(RdsRegisterCallback(testCallback), 0);
    lastTestCode = 0;
    std::thread caller([] { EXPECT_EQ(RdsTestCallback(7), 0); });
    // Has to be taken before join(), after which the thread object no longer reports the id.
    const std::thread::id callerId = caller.get_id();
    caller.join();
    EXPECT_EQ(lastTestCode, 7);
    EXPECT_EQ(lastTestThread, callerId);
    EXPECT_EQ(RdsTestCallback(-3), 0);  // any code is passed as it is
    EXPECT_EQ(lastTestCode, -3);
}

TEST_F(ExportsTest, RegisteringNullStopsEveryCallback) {
    RdsRegisterCallback(recordingCallback);
    tavrin::onFrequencyChange(98000, 4);
    // The second argument of onFrequencyChange is added to the base code, so the client learns it
    // from the callback code.
    EXPECT_THAT(callbackCodes(), ElementsAre(RdsCbFrequencyBase + 4));

    EXPECT_EQ(RdsRegisterCallback(nullptr), 0);
    callbackRecords().clear();
    tavrin::onFrequencyChange(98100, 0);
    for (int zero = 0; zero < 3; ++zero) {
        decode(group0A(0, 0));
        decode(group2A(0, zero % 2, 0, 0));
    }
    // With a callback registered this group would be announced, so the empty record list below
    // does show that unregistering works.
    decode(group4A(45218, 14, 30, 0));
    EXPECT_EQ(RdsTestCallback(1), -1);
    EXPECT_THAT(callbackRecords(), IsEmpty());
    // The decoder keeps its state up to date with no callback registered.
    EXPECT_EQ(RdsGetFrequency(), 98100);
}

TEST_F(ExportsTest, ReplacingTheCallbackTakesEffectAtOnce) {
    // Static, because a lambda passed as a plain function pointer cannot capture a local. It is
    // cleared first in case the test runs repeatedly in one process.
    static std::vector<int> calls;
    calls.clear();
    RdsRegisterCallback([](int32_t) { calls.push_back(1); });
    RdsTestCallback(0);
    RdsRegisterCallback([](int32_t) { calls.push_back(2); });
    RdsTestCallback(0);
    EXPECT_THAT(calls, ElementsAre(1, 2));
}

TEST_F(ExportsTest, DebugReportsTheLastKindThePumpFetched) {
    tavrin::setLastKind(1);
    EXPECT_EQ(RdsDebug(), 1);
    tavrin::setLastKind(0);
    EXPECT_EQ(RdsDebug(), 0);
    tavrin::setLastKind(9);  // unknown kinds are remembered too
    EXPECT_EQ(RdsDebug(), 9);
}

}  // namespace
}  // namespace rdstest
