// Opening and closing the session against the scriptable stack.
#include <fms_api.h>

#include <iterator>
#include <string>
#include <vector>

#include "session_fixture.hpp"

namespace fm_session_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The entries a stack must have, from the stack's entry list.
constexpr const char16_t *kEntryNames[] = {
#define FMS_ENTRY(ret, name, params) u"" #name,
#include <fms_entries.h>
#undef FMS_ENTRY
};

// The order in which selvor looks the entries up, written out here: a stack lacking several
// entries is told of the first in this order, whatever order the list is given in.
constexpr const char16_t *kResolutionOrder[] = {
    u"FM_GetCurrentStatus",
    u"FM_Create",
    u"FM_Init",
    u"FM_Deinit",
    u"FM_Destroy",
    u"FM_Enable",
    u"FM_Disable",
    u"FM_MuteRadio",
    u"FM_GetBandMode",
    u"FM_SetBand",
    u"FM_GetDemphMode",
    u"FM_SetDeemphasisMode",
    u"FM_Seek",
    u"FM_RssiSearchLevel",
    u"FM_GetRSSISearchLevel",
    u"FM_Tune",
    u"FM_GetCurrentFreq",
    u"FM_RssiGet",
    u"FM_SetVolume",
    u"FM_GetVolume",
    u"FM_GetMuteMode",
    u"FM_GetMoSt",
    u"FM_SetMoSt",
    u"FM_SetAudioPath",
    u"FM_SetRDS",
    u"FM_SetRdsRbds",
    u"FM_SetPauseDuration",
    u"FM_SetPauseLevel",
    u"FM_GetMostBlend",
    u"FM_SetStereoBlend",
    u"FM_GetAFFreq",
    u"FM_SetAF",
    u"FM_AudioEnable",
};
// Compares only the counts. An entry added to the stack's list but not to the order above stops
// the build here, while a misspelt or misplaced name passes and is left to the lookup tests below.
static_assert(std::size(kResolutionOrder) == std::size(kEntryNames));

using OpenTest = SessionTest;

TEST_F(OpenTest, OpensWithInitAndCreate) {
    // A successful open sets no last-error value: what was there stays.
    PlatformSetLastError(FM_ERROR_GEN_FAILURE);
    // The handle is kept in a local first, so that the last-error check below looks at exactly
    // what this one call left behind.
    FmHandle h = FMOpen(0);
    ASSERT_NE(h, nullptr);
    handle_ = h;
    EXPECT_EQ(PlatformGetLastError(), FM_ERROR_GEN_FAILURE);
    // createWord is 0 when FM_Create sees it.
    EXPECT_THAT(fm_test_stack::calls(), ElementsAre(Call{"FM_Init", {}}, Call{"FM_Create", {0}}));
    EXPECT_NE(fm_test_stack::callback(), nullptr);
    EXPECT_THAT(DebugLog::take(), IsEmpty());
}

TEST_F(OpenTest, WithoutTheStackModuleFailsWithOpenFailedAndOneMessage) {
    // An empty path makes the module itself impossible to load. That is reported as
    // FM_ERROR_OPEN_FAILED, unlike a module that loads but lacks an entry, which gives
    // FM_ERROR_DEVICE_NOT_FOUND.
    platform::hooks::setModulePath(u"FMS_API.dll", "");
    PlatformSetLastError(0);
    EXPECT_EQ(FMOpen(0), nullptr);
    EXPECT_EQ(PlatformGetLastError(), FM_ERROR_OPEN_FAILED);
    EXPECT_THAT(DebugLog::take(), ElementsAre("Failed to load FMS_API.dll\r\n"));
    EXPECT_THAT(fm_test_stack::calls(), IsEmpty());
}

TEST_F(OpenTest, EachMissingEntryFailsWithDeviceNotFoundNamingOnlyThatEntry) {
    for (const char16_t *name : kEntryNames) {
        const std::string utf8 = platform::toUtf8(name);
        SCOPED_TRACE(utf8);
        // Replaces the hidden set on each turn, so exactly one entry is missing at a time and the
        // message can name no other.
        platform::hooks::setHiddenSymbols({name});
        PlatformSetLastError(0);
        EXPECT_EQ(FMOpen(0), nullptr);
        EXPECT_EQ(PlatformGetLastError(), FM_ERROR_DEVICE_NOT_FOUND);
        EXPECT_THAT(DebugLog::take(), ElementsAre("Failed to load '" + utf8 + "'"));
        // Holds for the entries looked up after FM_Init too. The whole table is resolved before
        // the first stack call, so a stack with a missing entry is never initialised and needs no
        // clean-up.
        EXPECT_THAT(fm_test_stack::calls(), IsEmpty());
    }
}

TEST_F(OpenTest, EntriesAreLookedUpInTheirDocumentedOrder) {
    // Lacking entry i and every later one, the open names entry i.
    for (size_t i = 0; i < std::size(kResolutionOrder); ++i) {
        const std::string utf8 = platform::toUtf8(kResolutionOrder[i]);
        SCOPED_TRACE(utf8);
        // For i = 1 this leaves only FM_GetCurrentStatus visible and expects FM_Create to be
        // named. If some later entry were looked up before entry i, it would be missing as well
        // and would be named instead, so the cases together pin down the full order.
        platform::hooks::setHiddenSymbols(std::vector<std::u16string>(
            std::begin(kResolutionOrder) + i, std::end(kResolutionOrder)));
        PlatformSetLastError(0);
        EXPECT_EQ(FMOpen(0), nullptr);
        EXPECT_EQ(PlatformGetLastError(), FM_ERROR_DEVICE_NOT_FOUND);
        EXPECT_THAT(DebugLog::take(), ElementsAre("Failed to load '" + utf8 + "'"));
    }
}

TEST_F(OpenTest, SeveralMissingEntriesReportTheFirstInTableOrder) {
    // FM_Seek is given first here, but FM_Create is second in the lookup order and FM_Seek
    // thirteenth, so the message must name FM_Create.
    platform::hooks::setHiddenSymbols({u"FM_Seek", u"FM_Create"});
    EXPECT_EQ(FMOpen(0), nullptr);
    EXPECT_EQ(PlatformGetLastError(), FM_ERROR_DEVICE_NOT_FOUND);
    EXPECT_THAT(DebugLog::take(), ElementsAre("Failed to load 'FM_Create'"));
}

TEST_F(OpenTest, WithoutDebugFunctionFailuresAreSilent) {
    FMSetDebugFunction(nullptr);
    // FM_AudioEnable is the last entry looked up, so this open fails only after all the others
    // have been found.
    platform::hooks::setHiddenSymbols({u"FM_AudioEnable"});
    EXPECT_EQ(FMOpen(0), nullptr);
    EXPECT_EQ(PlatformGetLastError(), FM_ERROR_DEVICE_NOT_FOUND);
    // The hidden entry is still in force, yet the result changes to FM_ERROR_OPEN_FAILED because
    // loading the module comes before any lookup.
    platform::hooks::setModulePath(u"FMS_API.dll", "");
    EXPECT_EQ(FMOpen(0), nullptr);
    EXPECT_EQ(PlatformGetLastError(), FM_ERROR_OPEN_FAILED);
    EXPECT_THAT(DebugLog::take(), IsEmpty());
}

TEST_F(OpenTest, RefusedInitFailsWithNotReadyWithoutDeinit) {
    fm_test_stack::setResult("FM_Init", 1);
    EXPECT_EQ(FMOpen(0), nullptr);
    EXPECT_EQ(PlatformGetLastError(), FM_ERROR_NOT_READY);
    // A refused FM_Init leaves nothing to undo, so neither FM_Create nor FM_Deinit may follow it.
    EXPECT_THAT(fm_test_stack::calls(), ElementsAre(Call{"FM_Init", {}}));
    EXPECT_THAT(DebugLog::take(), ElementsAre("Failed to init FM radio\r\n"));
}

TEST_F(OpenTest, FailedCreateDeinitialisesAndFailsWithNotReady) {
    // Either sign of failure is enough: a refusal counts even when a handle comes with it, and a
    // success counts as failed when the handle is 0.
    const struct {
        const char *what;
        uint32_t result;
        FmStackHandle handle;
    } cases[] = {
        {"refused", FMS_FAILED, H},
        {"zero handle", FMS_SUCCESSED, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the recorded calls of the previous case. The check below compares the whole
        // record, so leftovers would break it.
        fm_test_stack::reset();
        fm_test_stack::setCreate(c.result, c.handle);
        EXPECT_EQ(FMOpen(0), nullptr);
        EXPECT_EQ(PlatformGetLastError(), FM_ERROR_NOT_READY);
        // FM_Deinit undoes the FM_Init that had succeeded. FM_Destroy is not called, not even in
        // the refused case where a handle was given.
        EXPECT_THAT(fm_test_stack::calls(), ElementsAre(Call{"FM_Init", {}}, Call{"FM_Create", {0}},
                                                        Call{"FM_Deinit", {}}));
        EXPECT_THAT(DebugLog::take(), ElementsAre("Failed to create FM session\r\n"));
    }
    // Nothing was left open: the next open works.
    fm_test_stack::reset();
    handle_ = FMOpen(0);
    EXPECT_NE(handle_, nullptr);
}

TEST_F(OpenTest, DeviceIndexOtherThanZeroFailsWithInvalidParameter) {
    // Covers the first index past the valid one and the largest value. The index is checked before
    // the stack is touched, hence no calls at the end.
    for (uint32_t index : {1u, 2u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(FMOpen(index), nullptr);
        EXPECT_EQ(PlatformGetLastError(), FM_ERROR_INVALID_PARAMETER);
    }
    EXPECT_THAT(fm_test_stack::calls(), IsEmpty());
}

TEST_F(OpenTest, SecondOpenFailsWithAlreadyAttachedAndTheFirstHandleKeepsWorking) {
    FmHandle first = open();
    EXPECT_EQ(FMOpen(0), nullptr);
    EXPECT_EQ(PlatformGetLastError(), FM_ERROR_ALREADY_ATTACHED);
    // The helper open() leaves the call record empty, so this shows that the second open was
    // refused without reaching the stack, where an extra FM_Init or FM_Create could disturb the
    // first session.
    EXPECT_THAT(fm_test_stack::calls(), IsEmpty());
    EXPECT_EQ(FMSetProp(first, FM_PROP_AUDIO_PATH, 3), FM_ERROR_SUCCESS);
    EXPECT_THAT(fm_test_stack::calls(), ElementsAre(Call{"FM_SetAudioPath", {H, 3}}));
}

TEST_F(OpenTest, OpenCloseOpenBindsTheStackAfresh) {
    FmHandle first = open();
    ASSERT_EQ(close(), FM_ERROR_SUCCESS);
    fm_test_stack::clearCalls();
    // The FM_SetAudioPath call further down must carry this 0x77, which shows that the stack
    // handle comes from the second FM_Create and was not kept from the first.
    fm_test_stack::setCreate(0, 0x77);
    FmHandle second = FMOpen(0);
    ASSERT_NE(second, nullptr);
    handle_ = second;
    EXPECT_THAT(fm_test_stack::calls(), ElementsAre(Call{"FM_Init", {}}, Call{"FM_Create", {0}}));
    fm_test_stack::clearCalls();
    EXPECT_EQ(FMSetProp(second, FM_PROP_AUDIO_PATH, 1), FM_ERROR_SUCCESS);
    EXPECT_THAT(fm_test_stack::calls(), ElementsAre(Call{"FM_SetAudioPath", {0x77, 1}}));
    // The second open may return the same handle value as the first. Then the old handle is valid
    // again and there is nothing to refuse, so the check runs only when the two differ.
    if (first != second) {
        EXPECT_EQ(FMSetProp(first, FM_PROP_AUDIO_PATH, 1), FM_ERROR_INVALID_PARAMETER);
    }
}

TEST_F(OpenTest, EventsDuringCreateAreIgnored) {
    // Leave the receiver off: the power-on inside the close is refused.
    open();
    // Closing a session whose receiver is off first tries to power it on. Without this refusal the
    // receiver would be reported as on during the close, and the seek at the end would no longer
    // tell where an "on" state came from.
    fm_test_stack::setAnswer("FM_Enable",
                             {fm_test_stack::commandStatus(FMS_CMD_POWER_ON, FMS_FAILED, 0)},
                             fm_test_stack::Delivery::StackThread);
    ASSERT_EQ(close(), FM_ERROR_SUCCESS);
    // The report comes from the stack's own thread, so that thread must have finished before the
    // debug lines are discarded and the answers changed.
    fm_test_stack::waitStackIdle();
    DebugLog::take();

    // Delivers both events while FM_Create is still running, that is, before FMOpen has received
    // the stack handle.
    fm_test_stack::setAnswer("FM_Create",
                             {fm_test_stack::commandStatus(FMS_CMD_POWER_ON, FMS_SUCCESSED, 0),
                              fm_test_stack::bareEvent(0)},
                             fm_test_stack::Delivery::InsideEntry);
    handle_ = FMOpen(0);
    ASSERT_NE(handle_, nullptr);
    EXPECT_THAT(DebugLog::take(), IsEmpty());
    // Had the power-on report reached the library, the receiver would count as on.
    EXPECT_EQ(FMSeek(handle_, FM_SEEK_UP), FM_ERROR_NOT_READY);
}

TEST_F(OpenTest, EventsAfterCloseAreIgnored) {
    open();
    ASSERT_EQ(close(), FM_ERROR_SUCCESS);
    fm_test_stack::waitStackIdle();
    // Discards the lines written by the open and the close, so that whatever the log holds at the
    // end came from the three deliveries.
    DebugLog::take();
    EXPECT_TRUE(fm_test_stack::deliverNow(fm_test_stack::commandStatus(FMS_CMD_GET_RSSI, 0, 9)));
    EXPECT_TRUE(fm_test_stack::deliverNow(fm_test_stack::bareEvent(0)));
    EXPECT_TRUE(fm_test_stack::deliverNow(fm_test_stack::frequencyEvent(99000)));
    EXPECT_THAT(DebugLog::take(), IsEmpty());
}

TEST_F(OpenTest, StaleOrNullHandlesAreRefusedWithInvalidParameterWithoutStackCalls) {
    FmHandle stale = open();
    ASSERT_EQ(close(), FM_ERROR_SUCCESS);
    fm_test_stack::waitStackIdle();
    fm_test_stack::clearCalls();
    uint32_t value = 0;
    // The session behind the stale handle has ended, so the library must recognise the handle as
    // invalid without relying on what it once referred to. Null takes the same path.
    for (FmHandle h : {static_cast<FmHandle>(nullptr), stale}) {
        EXPECT_EQ(FMPowerOn(h, 1, 0), FM_ERROR_INVALID_PARAMETER);
        EXPECT_EQ(FMPowerOn(h, 0, 0), FM_ERROR_INVALID_PARAMETER);
        EXPECT_EQ(FMSeek(h, FM_SEEK_UP), FM_ERROR_INVALID_PARAMETER);
        EXPECT_EQ(FMSetProp(h, FM_PROP_VOLUME, 50), FM_ERROR_INVALID_PARAMETER);
        EXPECT_EQ(FMGetProp(h, FM_PROP_VOLUME, &value), FM_ERROR_INVALID_PARAMETER);
        // For the stale handle this is a second close. It must not release the stack again, which
        // the empty call record confirms.
        EXPECT_EQ(FMClose(h), FM_ERROR_INVALID_PARAMETER);
    }
    EXPECT_THAT(fm_test_stack::calls(), IsEmpty());
}

TEST_F(OpenTest, ANewSessionSeesTheReceiverOffWhateverTheLastOneLeft) {
    // How the last session's receiver went off: its "power off" report during the close, never,
    // or only once the session had ended (a real stack's report comes 2 to 8 ms after
    // FM_Disable, which the close does not wait for).
    const struct {
        const char *name;
        bool answered;
        bool reportAfterTheEnd;
    } cases[] = {
        {"report during the close", true, false},
        {"no report", false, false},
        {"report after the session ended", false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fm_test_stack::reset();
        openPowered();
        // Removes the stack's "power off" report, so the session ends without having heard that
        // the receiver is off. The last two cases both need this; they differ in whether the
        // report still turns up afterwards.
        if (!c.answered) fm_test_stack::clearAnswer("FM_Disable");
        ASSERT_EQ(close(), FM_ERROR_SUCCESS);
        fm_test_stack::waitStackIdle();
        if (c.reportAfterTheEnd) {
            fm_test_stack::deliverNow(fm_test_stack::commandStatus(FMS_CMD_POWER_OFF, 0, 0));
        }
        // Undoes the changed FM_Disable answer and drops the calls of the ended session, so the
        // checks below concern only the new one.
        fm_test_stack::reset();

        open();
        // A marker value: a refused FMGetProp must leave the caller's variable untouched.
        uint32_t value = 0xDEADBEEF;
        EXPECT_EQ(FMSeek(handle_, FM_SEEK_UP), FM_ERROR_NOT_READY);
        EXPECT_EQ(FMSetProp(handle_, FM_PROP_FREQUENCY, 95000), FM_ERROR_NOT_READY);
        EXPECT_EQ(FMGetProp(handle_, FM_PROP_FREQUENCY, &value), FM_ERROR_NOT_READY);
        EXPECT_EQ(value, 0xDEADBEEF);
        EXPECT_THAT(fm_test_stack::calls(), IsEmpty());
        // Closing a receiver that is off powers it on first.
        ASSERT_EQ(close(), FM_ERROR_SUCCESS);
        const std::vector<Call> calls = fm_test_stack::calls();
        ASSERT_FALSE(calls.empty());
        // Only the first call matters here, as proof that the new session took the receiver for
        // off; the full sequence is checked in the close tests.
        EXPECT_EQ(calls.front(), (Call{"FM_Enable", {H}}));
    }
}

using CloseTest = SessionTest;

TEST_F(CloseTest, FromThePoweredStateReleasesTheStack) {
    openPowered();
    EXPECT_EQ(close(), FM_ERROR_SUCCESS);
    // RDS is stopped and the sound muted while the receiver is still on. FM_Destroy and FM_Deinit
    // then undo FM_Create and FM_Init in reverse order.
    EXPECT_THAT(
        fm_test_stack::calls(),
        ElementsAre(Call{"FM_SetRDS", {H, 0}}, Call{"FM_MuteRadio", {H, 0}},
                    Call{"FM_Disable", {H}}, Call{"FM_Destroy", {H}}, Call{"FM_Deinit", {}}));
}

TEST_F(CloseTest, FromTheOpenStatePowersOnWithBandZeroFirst) {
    open();
    EXPECT_EQ(close(), FM_ERROR_SUCCESS);
    // The first four calls are those of a power-on with band 0, and the other five are the same as
    // when closing from the powered state.
    EXPECT_THAT(
        fm_test_stack::calls(),
        ElementsAre(Call{"FM_Enable", {H}}, Call{"FM_SetBand", {H, 0}}, Call{"FM_SetRDS", {H, 1}},
                    Call{"FM_MuteRadio", {H, 2}}, Call{"FM_SetRDS", {H, 0}},
                    Call{"FM_MuteRadio", {H, 0}}, Call{"FM_Disable", {H}}, Call{"FM_Destroy", {H}},
                    Call{"FM_Deinit", {}}));
}

TEST_F(CloseTest, FreesTheRecordsOfTheSession) {
    // Left-over records are the session's to free; ASan's leak check watches this.
    openPowered();
    void *event = PlatformCreateEvent();
    ASSERT_EQ(FMRegisterEvent(handle_, event), FM_ERROR_SUCCESS);
    fm_test_stack::deliverNow(fm_test_stack::frequencyEvent(99500));
    fm_test_stack::deliverNow(fm_test_stack::frequencyReport(99600));
    FmNotification *record = nullptr;
    // Fetched between the deliveries on purpose, so that the close meets a record the client still
    // holds as well as an event that came in after the fetch.
    ASSERT_EQ(FMGetNotification(handle_, &record), FM_ERROR_SUCCESS);
    ASSERT_NE(record, nullptr);
    fm_test_stack::deliverNow(fm_test_stack::frequencyEvent(99700));
    EXPECT_EQ(close(), FM_ERROR_SUCCESS);
    // The event belongs to the client and is closed only after the session, which could otherwise
    // signal a handle that no longer exists.
    PlatformCloseEvent(event);
}

}  // namespace
}  // namespace fm_session_test
