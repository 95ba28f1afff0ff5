// The notification queue behind FMRegisterNotification, FMRegisterEvent and
// FMGetNotification: records made from RDS data and frequency changes, signalling, hand-out,
// age-out and drain.
#include <fm_platform.h>
#include <gtest/gtest.h>
#include <selvor.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "rds_stream.hpp"

namespace selvor::test {
namespace {

constexpr uint16_t kPi = 0xD314;
constexpr uint32_t kMessage = 0x8001;

struct PlatformEvent {
    void *handle = PlatformCreateEvent();
    ~PlatformEvent() { PlatformCloseEvent(handle); }
#if defined(_WIN32)
    // Whether the event was set since the last look: a Win32 event does not count.
    uint64_t timesSet() const {
        // A zero timeout only polls. The result converts to 0 or 1, so on this platform a test
        // that expects 1 cannot notice a second setting.
        return PlatformWaitEvent(handle, 0) == PLATFORM_WAIT_OBJECT_0;
    }
#else
    // How often the event was set since the last look (eventfd counts every setting).
    uint64_t timesSet() const {
        // Reading an eventfd returns its counter and resets it to zero, so every look starts a new
        // count. A read that does not deliver the full eight bytes counts as no setting.
        uint64_t count = 0;
        if (::read(PlatformEventFd(handle), &count, sizeof count) != sizeof count) return 0;
        return count;
    }
#endif
};

struct PlatformWindow {
    void *handle = PlatformCreateWindow();
    ~PlatformWindow() { PlatformDestroyWindow(handle); }
};

class NotificationQueueTest : public OpenSessionTest {
  protected:
    void registerEvent() { ASSERT_EQ(FMRegisterEvent(handle(), event.handle), FM_ERROR_SUCCESS); }

    FmNotification *fetch() {
        // An empty queue is reported as success with a null record. Starting from the invalid
        // address 0x1 separates that answer from a call that wrote nothing. The check is an EXPECT
        // because ASSERT cannot be used in a function that returns a value.
        FmNotification *record = reinterpret_cast<FmNotification *>(0x1);
        EXPECT_EQ(FMGetNotification(handle(), &record), FM_ERROR_SUCCESS);
        return record;
    }

    // Feeds a chunk of `groups` whole groups with the synchroniser locked to the station, so
    // that every one of them comes out at once.
    void deliverGroups(int groups, uint16_t first = 1) {
        session->notifier().lockRdsTo(kPi);
        deliver(stationGroups(kPi, groups, first));
    }

    size_t queued() const { return session->notifier().queued(); }
    const RdsBlockSync &rds() const { return session->notifier().rdsSync(); }

    PlatformEvent event;
    PlatformWindow window;
};

TEST_F(NotificationQueueTest, EmptyQueueHandsOutNullAndFreesThePreviousRecord) {
    registerEvent();
    deliverGroups(2);
    FmNotification *first = fetch();
    ASSERT_NE(first, nullptr);
    const int64_t withRecord = allocation_hooks::liveAllocations();
    EXPECT_EQ(fetch(), nullptr);
    EXPECT_EQ(allocation_hooks::liveAllocations(), withRecord - 2) << "record and group array";
    EXPECT_EQ(session->notifier().handedOut(), nullptr);
}

TEST_F(NotificationQueueTest, RecordsComeOutOldestFirstAndLiveUntilTheNextFetch) {
    registerEvent();
    platform::hooks::setTickCount(5000);
    deliverGroups(2, 1);
    platform::hooks::setTickCount(6000);
    deliverGroups(1, 4);

    FmNotification *older = fetch();
    ASSERT_NE(older, nullptr);
    EXPECT_EQ(older->kind, FmNotifyRdsGroups);
    EXPECT_EQ(older->tickCount, 5000u);
    ASSERT_EQ(older->groupCount, 2u);
    // The generated groups are numbered from the given first value: group n carries n, 0x100 + n
    // and 0x200 + n in blocks B, C and D. That makes each group recognisable after its trip
    // through the queue.
    EXPECT_EQ(groupOf(older->groups[0]), (Group{kPi, 1, 0x101, 0x201}));
    EXPECT_EQ(groupOf(older->groups[1]), (Group{kPi, 2, 0x102, 0x202}));

    // A new batch and a frequency change leave the handed-out record alone.
    deliverGroups(1, 5);
    // At this point the batches starting at 4 and 5 are waiting. The change drops both, which is
    // why the next fetch returns the frequency record and the one after it nothing.
    session->publishFrequencyChange(101000, FM_REASON_SEEK_ENDED);
    EXPECT_EQ(older->groups[1].blockB, 2u);

    FmNotification *next = fetch();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->kind, FmNotifyFrequency);
    EXPECT_EQ(next->frequency, 101000u);
    EXPECT_EQ(next->reason, FM_REASON_SEEK_ENDED);
    EXPECT_EQ(fetch(), nullptr);
}

TEST_F(NotificationQueueTest, OneChunkMakesOneRecordAndOneSignalPerClient) {
    ASSERT_EQ(FMRegisterNotification(handle(), window.handle, kMessage), FM_ERROR_SUCCESS);
    registerEvent();
    deliverGroups(5);

    ASSERT_EQ(queued(), 1u);
    EXPECT_EQ(event.timesSet(), 1u);
    PlatformMessage message{};
    ASSERT_EQ(PlatformGetMessage(window.handle, &message, 0), 1);
    EXPECT_EQ(PlatformPendingMessages(window.handle), 0u);
    EXPECT_EQ(message.message, kMessage);
    // The message carries the session in wParam and the record's address in lParam. The fetch
    // below must return that same address.
    EXPECT_EQ(message.wParam, reinterpret_cast<uintptr_t>(session));

    FmNotification *record = fetch();
    EXPECT_EQ(message.lParam, reinterpret_cast<intptr_t>(record));
    EXPECT_EQ(record->groupCount, 5u);

    // A frequency change signals once more, to both.
    session->publishFrequencyChange(94000, FM_REASON_TUNED);
    // The earlier look already reset the event's count and the first message was taken from the
    // window, so both numbers here belong to the frequency change alone.
    EXPECT_EQ(event.timesSet(), 1u);
    EXPECT_EQ(PlatformPendingMessages(window.handle), 1u);
}

TEST_F(NotificationQueueTest, WhatMakesNoRecordSignalsNothing) {
    registerEvent();
    struct Case {
        const char *name;
        Bytes chunk;
        int32_t heldAfter;
    };
    const Case cases[] = {
        {"byte count 0", {}, 0},
        {"no complete group: the bytes stay held", stationGroups(kPi, 2), 24},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(deliver(c.chunk), 0u);
        EXPECT_EQ(queued(), 0u);
        EXPECT_EQ(event.timesSet(), 0u);
        EXPECT_EQ(rds().held(), c.heldAfter);
    }
}

TEST_F(NotificationQueueTest, NobodyRegisteredMeansNothingIsMadeOrBuffered) {
    deliver(stationGroups(kPi, 5));
    EXPECT_EQ(rds().held(), 0) << "the chunk never reached the synchroniser";
    EXPECT_EQ(fetch(), nullptr);

    // Registration and a stop: after FMRegisterEvent(0), with no window, data is discarded.
    registerEvent();
    deliver(stationGroups(kPi, 3));
    EXPECT_EQ(queued(), 1u);
    ASSERT_EQ(FMRegisterEvent(handle(), nullptr), FM_ERROR_SUCCESS);
    deliver(stationGroups(kPi, 3, 10));
    EXPECT_EQ(queued(), 1u);
    EXPECT_EQ(event.timesSet(), 1u);
}

TEST_F(NotificationQueueTest, FrequencyChangeLeavesOnlyTheNewRecord) {
    registerEvent();
    for (uint16_t i = 0; i < 3; ++i) deliverGroups(1, static_cast<uint16_t>(10 * i + 1));
    ASSERT_EQ(queued(), 3u);
    FmNotification *handed = fetch();
    ASSERT_NE(handed, nullptr);
    deliverGroups(1, 50);
    deliver(Bytes(5, 0x20));  // held bytes that the change must forget
    ASSERT_EQ(queued(), 3u);

    session->publishFrequencyChange(95500, FM_REASON_STACK_REPORT);
    EXPECT_EQ(queued(), 1u);
    EXPECT_EQ(library().settings.frequency.load(), 95500u);
    EXPECT_EQ(rds().held(), 0);
    EXPECT_EQ(rds().pi(), kRdsNotSynchronised);
    EXPECT_EQ(handed->groups[0].blockB, 1u) << "the handed-out record is still valid";

    FmNotification *change = fetch();
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->kind, FmNotifyFrequency);
    EXPECT_EQ(change->tickCount, kStartTick);
    EXPECT_EQ(change->frequency, 95500u);
    EXPECT_EQ(change->reason, FM_REASON_STACK_REPORT);
}

TEST_F(NotificationQueueTest, FrequencyChangeWithoutClientKeepsTheQueue) {
    registerEvent();
    deliverGroups(2);
    deliver(Bytes(5, 0x20));
    ASSERT_EQ(FMRegisterEvent(handle(), nullptr), FM_ERROR_SUCCESS);

    session->publishFrequencyChange(99900, FM_REASON_TUNED);
    EXPECT_EQ(library().settings.frequency.load(), 99900u);
    EXPECT_EQ(rds().held(), 0);
    EXPECT_EQ(rds().pi(), kRdsNotSynchronised);
    ASSERT_EQ(queued(), 1u);
    EXPECT_EQ(fetch()->kind, FmNotifyRdsGroups);
}

TEST_F(NotificationQueueTest, AgeOutRemovesOnlyStaleRecordsFromTheFront) {
    struct Case {
        const char *name;
        uint32_t madeAt;
        uint32_t batchAt;
        bool kept;
    };
    // Age is the unsigned 32-bit difference between now and the record's tick, so it survives the
    // counter's wrap: 100 - 0xFFFFFF00 gives 356, and 120000 - 0xFFFFFF00 gives 120256, which is
    // over the limit. A record is removed only when its age exceeds 120000.
    const Case cases[] = {
        {"exactly 120000 ms old", 1000, 121000, true},
        {"120001 ms old", 1000, 121001, false},
        {"356 ms old across the wrap", 0xFFFFFF00u, 100, true},
        {"old across the wrap", 0xFFFFFF00u, 120000, false},
    };
    registerEvent();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        session->publishFrequencyChange(90000, FM_REASON_TUNED);  // empties the queue
        // Takes out the record that the frequency change itself queued, so the count below covers
        // only the two batches of this case.
        fetch();
        platform::hooks::setTickCount(c.madeAt);
        deliverGroups(1, 1);
        platform::hooks::setTickCount(c.batchAt);
        deliverGroups(1, 2);
        EXPECT_EQ(queued(), c.kept ? 2u : 1u);
    }

    // Only the front is examined: a record that counts as stale (made "later" than now)
    // behind a young one stays.
    session->publishFrequencyChange(90000, FM_REASON_TUNED);
    fetch();
    platform::hooks::setTickCount(1000);
    deliverGroups(1, 1);
    platform::hooks::setTickCount(100000);
    deliverGroups(1, 2);
    // At tick 50000 the front record is 49000 ms old and stays. The second was made at 100000, so
    // its unsigned age wraps to a huge value, but the scan stops at the front and never reaches
    // it.
    platform::hooks::setTickCount(50000);
    deliverGroups(1, 3);
    EXPECT_EQ(queued(), 3u);

    // Without a new batch nothing ages, however old.
    platform::hooks::setTickCount(0x7FFFFFFF);
    EXPECT_NE(fetch(), nullptr);
    EXPECT_NE(fetch(), nullptr);
    EXPECT_NE(fetch(), nullptr);
}

std::vector<size_t> allocationSizes;
// The observer takes only a size and has no context argument, so the sizes are collected at
// namespace scope.
void recordAllocation(size_t bytes) {
    allocationSizes.push_back(bytes);
}

TEST_F(NotificationQueueTest, GroupArrayIsSizedForEverythingHeldAndZeroBehindTheGroups) {
    registerEvent();
    struct Case {
        const char *name;
        Bytes before;  // fed first, on a fresh synchroniser
        Bytes chunk;
        std::vector<Group> groups;
        size_t entries;
    };
    const Bytes lock = stationGroups(kPi, 3);
    // The third group is there only to be cut: the first 30 bytes hold two whole groups and two
    // blocks of this one. Those extra blocks are enough to synchronise, where 24 bytes are not.
    const Bytes twoAndABit = streamOf({{kPi, 1, 2, 3},
                                       {kPi, 4, 5, 6, RDS_BLOCK_B_ERRORED | RDS_BLOCK_D_ERRORED},
                                       {kPi, 7, 8, 9}});
    // The array has one entry for every 12 bytes held, however many groups come out: 30 / 12 gives
    // 2, and 60 / 12 gives 5. In the second case the 48 filler bytes yield no group but still
    // count towards the size.
    const Case cases[] = {
        {"30 bytes held: 2 entries",
         {},
         Bytes(twoAndABit.begin(), twoAndABit.begin() + 30),
         {{kPi, 1, 2, 3}, {kPi, 4, 5, 6, 0x00020002}},
         2},
        {"60 bytes held, one group: 5 entries",
         lock,
         concat({stationGroups(kPi, 1, 9), Bytes(48, 0x41)}),
         {{kPi, 9, 0x109, 0x209}},
         5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        session->publishFrequencyChange(90000, FM_REASON_TUNED);
        // The first fetch takes the frequency record and the second frees it, so nothing from the
        // previous case remains queued or handed out. The fetch after the lock chunk takes that
        // chunk's record in the same way.
        fetch();
        fetch();
        if (!c.before.empty()) deliver(c.before);
        fetch();
        allocationSizes.clear();
        allocation_hooks::observe(recordAllocation);
        deliver(c.chunk);
        allocation_hooks::observe(nullptr);

        // The order matters as well as the sizes: the group array is allocated before the record.
        // The allocation failure test counts on the same order to choose which of the two fails.
        EXPECT_EQ(allocationSizes, (std::vector<size_t>{c.entries * sizeof(RdsGroupRecord),
                                                        sizeof(QueuedNotification)}));
        FmNotification *record = fetch();
        ASSERT_NE(record, nullptr);
        ASSERT_EQ(record->groupCount, c.groups.size());
        // Runs over the allocated entries and not just groupCount, because the unused tail must be
        // zero too, including the size field that used entries fill in.
        for (size_t i = 0; i < c.entries; ++i) {
            if (i < c.groups.size()) {
                EXPECT_EQ(groupOf(record->groups[i]), c.groups[i]);
            } else {
                EXPECT_EQ(groupOf(record->groups[i]), Group{}) << "entry " << i;
                EXPECT_EQ(record->groups[i].size, 0u);
            }
        }
    }
}

TEST_F(NotificationQueueTest, AllocationFailureLosesOnlyThatBatch) {
    registerEvent();
    struct Case {
        const char *name;
        uint32_t successesFirst;
        Bytes chunk;  // completes group 4 and more of the locked station
    };
    const Bytes big = stationGroups(kPi, 200, 4);  // does not fit the buffer: it must grow
    const Case cases[] = {
        {"group array", 0, stationGroups(kPi, 2, 4)},
        {"record", 1, stationGroups(kPi, 2, 4)},
        {"buffer growth", 0, big},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        session->publishFrequencyChange(90000, FM_REASON_TUNED);
        fetch();
        fetch();
        event.timesSet();
        const Bytes lock = stationGroups(kPi, 4);  // three come out, the fourth waits
        deliver(Bytes(lock.begin(), lock.begin() + 40));
        fetch();
        const int32_t capacity = rds().capacity();

        allocation_hooks::failAfter(c.successesFirst, 1);
        deliver(c.chunk);
        allocation_hooks::reset();
        EXPECT_EQ(queued(), 0u);
        EXPECT_EQ(event.timesSet(), 1u) << "only the batch that locked";
        EXPECT_EQ(rds().capacity(), capacity);

        // The synchroniser is still in step with the stream.
        deliver(stationGroups(kPi, 1, 30));
        FmNotification *next = fetch();
        ASSERT_NE(next, nullptr);
        ASSERT_GE(next->groupCount, 1u);
        EXPECT_EQ(next->groups[next->groupCount - 1].blockB, 30u);
    }
}

TEST_F(NotificationQueueTest, FrequencyRecordThatCannotBeMadeStillDrainsTheOldStation) {
    registerEvent();
    deliverGroups(3);
    // The frequency record's first allocation fails. The old station's batch must go all the same,
    // since it no longer matches the stored frequency, and without a new record there is nothing
    // to signal.
    allocation_hooks::failAfter(0, 1);
    session->publishFrequencyChange(104000, FM_REASON_TUNED);
    allocation_hooks::reset();
    EXPECT_EQ(queued(), 0u);
    EXPECT_EQ(library().settings.frequency.load(), 104000u);
    EXPECT_EQ(event.timesSet(), 1u) << "the RDS batch only";
}

TEST_F(NotificationQueueTest, BadHandleOrRecordAddressChangesNothing) {
    registerEvent();
    deliverGroups(2);
    FmSession stale(nullptr, &library().settings);  // a session that is not the open one
    for (FmHandle bad : {static_cast<FmHandle>(nullptr), static_cast<FmHandle>(&stale)}) {
        SCOPED_TRACE(bad == nullptr ? "null handle" : "stale handle");
        EXPECT_EQ(FMRegisterNotification(bad, window.handle, kMessage), FM_ERROR_INVALID_PARAMETER);
        EXPECT_EQ(FMRegisterEvent(bad, nullptr), FM_ERROR_INVALID_PARAMETER);
        FmNotification *record = reinterpret_cast<FmNotification *>(0x1);
        EXPECT_EQ(FMGetNotification(bad, &record), FM_ERROR_INVALID_PARAMETER);
        EXPECT_EQ(record, reinterpret_cast<FmNotification *>(0x1));
    }
    EXPECT_EQ(FMGetNotification(handle(), nullptr), FM_ERROR_INVALID_PARAMETER);
    EXPECT_EQ(session->notifier().window(), nullptr);
    EXPECT_EQ(session->notifier().event(), event.handle);
    EXPECT_EQ(queued(), 1u);
    EXPECT_EQ(stale.notifier().event(), nullptr);
}

// Whether the record waits among the retired ones, kept for a window that may still read it.
bool isRetired(const FmSession &session, const FmNotification *record) {
    return session.notifier().isRetired(record);
}

TEST_F(NotificationQueueTest, APostedRecordIsFreed120000MsAfterItLeftTheQueueOrTheClient) {
    constexpr uint32_t kLeft = 300000;
    const struct {
        const char *name;
        std::function<void()> leave;  // at tick kLeft
    } cases[] = {
        {"dropped by a frequency change",
         [this] {
             session->publishFrequencyChange(96800, FM_REASON_TUNED);
             fetch();
         }},
        {"aged out by a newer batch", [this] { deliverGroups(1, 9); }},
        {"freed by the fetch after the one that handed it out",
         [this] {
             fetch();
             fetch();
         }},
    };
    ASSERT_EQ(FMRegisterNotification(handle(), window.handle, kMessage), FM_ERROR_SUCCESS);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        platform::hooks::setTickCount(kLeft - 120001);
        deliverGroups(2);
        FmNotification *posted = session->notifier().front();
        ASSERT_NE(posted, nullptr);
        platform::hooks::setTickCount(kLeft);
        c.leave();
        while (fetch() != nullptr) {
        }
        EXPECT_TRUE(isRetired(*session, posted));
        platform::hooks::setTickCount(kLeft + 120000);
        fetch();
        EXPECT_TRUE(isRetired(*session, posted)) << "kept for exactly 120000 ms";
        platform::hooks::setTickCount(kLeft + 120001);
        fetch();
        EXPECT_FALSE(isRetired(*session, posted));
        while (PlatformPendingMessages(window.handle) != 0) {
            PlatformMessage message{};
            PlatformGetMessage(window.handle, &message, 0);
        }
    }
}

TEST_F(NotificationQueueTest, ARecordNoWindowWasToldOfIsFreedAtOnce) {
    registerEvent();
    deliverGroups(2);
    ASSERT_NE(fetch(), nullptr);
    const int64_t withRecord = allocation_hooks::liveAllocations();
    EXPECT_EQ(fetch(), nullptr);
    EXPECT_EQ(allocation_hooks::liveAllocations(), withRecord - 2);
    EXPECT_EQ(session->notifier().retiredCount(), 0u);
}

TEST_F(NotificationQueueTest, MemoryStaysBoundedWhileAWindowIsRegistered) {
    // One batch a second for 20 minutes. Records stay queued for 120 s at most and are kept
    // for the window 120 s more: at most about 240 records of two allocations each.
    constexpr int64_t kBound = 2 * (2 * 121 + 2);
    const struct {
        const char *name;
        bool fetches;
        uint32_t tuneEverySeconds;  // 0: never
    } cases[] = {
        {"nobody fetches", false, 0},
        {"a pump fetches every batch", true, 0},
        {"nobody fetches, the station changes every 10 s", false, 10},
        {"a pump fetches, the station changes every 10 s", true, 10},
    };
    ASSERT_EQ(FMRegisterNotification(handle(), window.handle, kMessage), FM_ERROR_SUCCESS);
    const int64_t base = allocation_hooks::liveAllocations();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int64_t most = 0;
        for (uint32_t second = 0; second < 1200; ++second) {
            platform::hooks::setTickCount(kStartTick + second * 1000);
            if (c.tuneEverySeconds != 0 && second % c.tuneEverySeconds == 0) {
                session->publishFrequencyChange(90000 + second, FM_REASON_TUNED);
            }
            deliverGroups(1, static_cast<uint16_t>(second));
            if (c.fetches) {
                while (fetch() != nullptr) {
                }
            }
            most = std::max(most, allocation_hooks::liveAllocations() - base);
        }
        EXPECT_LE(most, kBound);
        EXPECT_GE(most, 2 * 100) << "the window's records are kept";
        // The window never read its messages: that is the window's own memory.
        while (PlatformPendingMessages(window.handle) != 0) {
            PlatformMessage message{};
            PlatformGetMessage(window.handle, &message, 0);
        }
        session->notifier().tearDown();
    }
}

TEST_F(NotificationQueueTest, TeardownFreesTheQueueAndTheHandedOutRecord) {
    registerEvent();
    // With a window too, so that records kept for it are freed as well.
    ASSERT_EQ(FMRegisterNotification(handle(), window.handle, kMessage), FM_ERROR_SUCCESS);
    deliverGroups(2);
    fetch();
    deliverGroups(1, 10);
    session->publishFrequencyChange(88000, FM_REASON_TUNED);
    deliverGroups(2, 20);
    ASSERT_NE(session->notifier().retiredCount(), 0u);
    session->notifier().tearDown();
    EXPECT_EQ(session->notifier().handedOut(), nullptr);
    EXPECT_EQ(queued(), 0u);
    EXPECT_EQ(session->notifier().retiredCount(), 0u);
    // The fixture checks that nothing is left allocated once the session is gone.
}

}  // namespace
}  // namespace selvor::test
