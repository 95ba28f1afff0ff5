// Creation and destruction of the FmSession.
#include <gtest/gtest.h>

#include "rds_stream.hpp"

namespace selvor::test {
namespace {

// Every test here is checked for leaks: the live allocation count is taken before the body and
// must be the same after it. A test therefore has to delete each session it creates, and a record
// still held by a deleted session counts as a leak.
class SessionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        allocation_hooks::reset();
        liveBefore_ = allocation_hooks::liveAllocations();
    }
    void TearDown() override {
        allocation_hooks::reset();
        // The pointer is global, so it is cleared here to keep a session of this test from being
        // seen by the next one.
        library().activeSession.store(nullptr);
        EXPECT_EQ(allocation_hooks::liveAllocations(), liveBefore_) << "memory leaked";
    }

  private:
    int64_t liveBefore_ = 0;
};

TEST_F(SessionTest, StartsSearchingWithAnEmptyQueueAndNothingRegistered) {
    FmSession *session = new (std::nothrow) FmSession(nullptr, &library().settings);
    ASSERT_NE(session, nullptr);
    EXPECT_TRUE(session->usable());
    const Notifier &notifier = session->notifier();
    EXPECT_EQ(notifier.rdsSync().held(), 0);
    EXPECT_EQ(notifier.rdsSync().capacity(), 2048);
    EXPECT_EQ(notifier.rdsSync().pi(), 0xFFFFu);
    EXPECT_EQ(session->stackBand(), 0);
    EXPECT_EQ(notifier.window(), nullptr);
    EXPECT_EQ(notifier.message(), 0u);
    EXPECT_EQ(notifier.event(), nullptr);
    EXPECT_EQ(notifier.queued(), 0u);
    EXPECT_EQ(notifier.handedOut(), nullptr);
    EXPECT_EQ(notifier.retiredCount(), 0u);
    EXPECT_EQ(&session->settings(), &library().settings);
    EXPECT_EQ(session->stackModule(), nullptr);
    // The first tune report is published: no tune of the library's own is pending.
    EXPECT_TRUE(session->takeTuneReport());
    delete session;
}

// With failAfter(0, 1) the first allocation fails, so the nothrow new returns null and no
// constructor runs. With failAfter(1, 1) the object itself is allocated and its RDS buffer fails:
// the session exists, but usable() is false and the capacity is 0.
TEST_F(SessionTest, MemoryShortageGivesNoSessionOrAnUnusableOne) {
    struct Case {
        const char *name;
        uint32_t successesFirst;
        bool made;
    };
    const Case cases[] = {{"the session itself", 0, false}, {"its RDS buffer", 1, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        allocation_hooks::failAfter(c.successesFirst, 1);
        FmSession *session = new (std::nothrow) FmSession(nullptr, &library().settings);
        // The injection ends before the checks, so that only the creation runs under it.
        allocation_hooks::reset();
        ASSERT_EQ(session != nullptr, c.made);
        if (session == nullptr) continue;
        EXPECT_FALSE(session->usable());
        EXPECT_EQ(session->notifier().rdsSync().capacity(), 0);
        // Such a session takes RDS data without harm; it is destroyed cleanly.
        platform::Event event;
        session->registerEvent(event.get());
        const Bytes chunk = stationGroups(0x1234, 3);
        session->onRdsData(RdsEvent(chunk).payload());
        EXPECT_EQ(session->notifier().queued(), 0u);
        delete session;
    }
}

TEST_F(SessionTest, DestructionFreesEveryRecordAndLeavesTheActiveSessionOfOthers) {
    FmSession other(nullptr, &library().settings);
    struct Case {
        const char *name;
        bool active;
    };
    for (const Case &c : {Case{"the active session", true}, Case{"not the active one", false}}) {
        SCOPED_TRACE(c.name);
        auto *session = new (std::nothrow) FmSession(nullptr, &library().settings);
        ASSERT_NE(session, nullptr);
        // The destructor must clear this pointer only when it names the session being destroyed; a
        // pointer to another session has to survive.
        library().activeSession.store(c.active ? session : &other);
        platform::Event event;
        session->registerEvent(event.get());
        session->onRdsData(RdsEvent(stationGroups(0x1234, 3)).payload());
        FmNotification *record = nullptr;
        session->takeNotification(&record);
        ASSERT_NE(record, nullptr);
        // One record is already handed out. These three calls add work behind it, so the teardown
        // meets both a record in the client's hands and later data.
        session->onRdsData(RdsEvent(stationGroups(0x1234, 3, 10)).payload());
        session->publishFrequencyChange(90000, FM_REASON_TUNED);
        session->onRdsData(RdsEvent(stationGroups(0x1234, 3, 20)).payload());
        delete session;
        EXPECT_EQ(library().activeSession.load(), c.active ? nullptr : &other);
        // The client's event is neither closed nor set by the teardown.
        EXPECT_EQ(platform::waitEvent(event.get(), 0), platform::kWaitObject0);
        // The wait above consumed the signal, so this one times out.
        EXPECT_EQ(platform::waitEvent(event.get(), 0), platform::kWaitTimeout);
        // The settings outlive the sessions, so the frequency is put back before the next round.
        library().settings.frequency.store(87500);
    }
}

}  // namespace
}  // namespace selvor::test
