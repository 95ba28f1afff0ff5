// The command synchroniser alone, on a fake clock and a fake stack: which report ends which
// wait, a refused request, and the polling wait that looks before it pauses.
#include <fms_api.h>
#include <gtest/gtest.h>

#include <atomic>
#include <command_sync.hpp>
#include <platform.hpp>
#include <thread>

namespace selvor::test {
namespace {

constexpr uint8_t kQuery = FMS_CMD_GET_MOST;
constexpr uint8_t kOtherQuery = FMS_CMD_GET_MUTE_MODE;

// The fake clock: a pause moves it on by the pause and may bring a report, as the stack's
// thread would during it.
std::atomic<uint32_t> fakeNow{0};
std::atomic<uint32_t> pauses{0};
// Points at the fixture's own sync, where pause and reportFromTimer send their reports. Tests that
// wait on another CommandSync must leave reportAtPause at 0, or the report would go to the wrong
// object.
CommandSync *pausedSync = nullptr;
uint32_t reportAtPause = 0;  // 0: none; n: a report of kQuery at the n-th pause

uint32_t now() {
    return fakeNow.load();
}

// The count starts at 1, so a reportAtPause of 0 matches no pause. The clock moves before the
// report is sent, which places the report at the end of the pause.
void pause(uint32_t ms) {
    const uint32_t n = pauses.fetch_add(1) + 1;
    fakeNow.fetch_add(ms);
    if (n == reportAtPause) {
        pausedSync->signal(CommandReport{kQuery, FMS_SUCCESSED, 3});
    }
}

constexpr WaitClock kFakeClock{&now, &pause};

CommandReport answer(uint8_t command, uint32_t value) {
    return CommandReport{command, FMS_SUCCESSED, value};
}

class CommandSyncTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fakeNow = 1000;
        pauses = 0;
        reportAtPause = 0;
        pausedSync = &sync;
        ASSERT_TRUE(sync.usable());
    }

    // A query whose stack answers from inside the request with the given reports.
    RequestOutcome query(std::initializer_list<CommandReport> reports, CommandReport *got) {
        // The reports are signalled before the request function returns, so they are in before its
        // result is known; an empty list lets the wait run into its timeout.
        return sync.request(
            CompletionForm::Polling, kQuery,
            [&] {
                for (const CommandReport &r : reports) sync.signal(r);
                return FMS_PENDING;
            },
            got);
    }

    CommandSync sync{kFakeClock};
};

void reportFromTimer(void *) {
    pausedSync->signal(answer(kQuery, 2));
}

// The value tells which path brought the report (1 inside the request, 2 timer message, 3 first
// pause), and the pause count tells how soon it was noticed. Zero pauses in the second case means
// that the wait runs this thread's pending timer messages before it first pauses.
TEST_F(CommandSyncTest, APollingWaitLooksBeforeItPauses) {
    const struct {
        const char *name;
        bool reportInsideRequest;
        bool timerReport;
        uint32_t reportAtPause;
        uint32_t value;
        uint32_t pauses;
    } cases[] = {
        {"reported from inside the request", true, false, 0, 1, 0},
        {"reported by a timer message waiting for this thread", false, true, 0, 2, 0},
        {"reported during the first pause", false, false, 1, 3, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        pauses = 0;
        reportAtPause = c.reportAtPause;
        CommandReport got;
        const RequestOutcome outcome = sync.request(
            CompletionForm::Polling, kQuery,
            [&] {
                if (c.reportInsideRequest) sync.signal(answer(kQuery, 1));
                if (c.timerReport) {
                    EXPECT_TRUE(platform::postTimerMessage(platform::currentThreadId(),
                                                           &reportFromTimer, nullptr));
                }
                // An immediate success does not end the request: in the last two cases the report
                // is still to come, and the wait has to go on until it does.
                return FMS_SUCCESSED;
            },
            &got);
        EXPECT_EQ(outcome, RequestOutcome::Answered);
        EXPECT_EQ(got.value, c.value);
        EXPECT_EQ(pauses.load(), c.pauses);
    }
}

TEST_F(CommandSyncTest, AnUnansweredWaitEndsAtTheTimeoutOnTheClock) {
    CommandReport got{0, 0, 77};
    EXPECT_EQ(query({}, &got), RequestOutcome::TimedOut);
    EXPECT_EQ(fakeNow.load(), 1000 + kCompletionTimeoutMs);
    // Holds while the timeout is a whole multiple of the poll step, since each pause moves the
    // fake clock by just the time asked for.
    EXPECT_EQ(pauses.load(), kCompletionTimeoutMs / kPollStepMs);
    EXPECT_EQ(got.value, 77u) << "no report to store";
}

// Reports carry no request number, so a timed-out request leaves one report owed, and the next
// report of the same command settles it. In the second case 1 pays for the timed-out query and 2
// answers the new one; in the fourth only 1 comes, so the second query times out too. Reports that
// arrive with nothing owed are dropped.
TEST_F(CommandSyncTest, EachWaitTakesTheReportOfItsOwnRequest) {
    const struct {
        const char *name;
        bool firstTimesOut;                 // a first query of kQuery that nobody answers in time
        std::vector<CommandReport> before;  // reports between the two requests
        std::vector<CommandReport> during;  // reports from inside the second request
        RequestOutcome outcome;
        uint32_t value;
    } cases[] = {
        {"another command's report is not this one's",
         false,
         {},
         {answer(kOtherQuery, 5), answer(kQuery, 6)},
         RequestOutcome::Answered,
         6},
        {"the late report of the timed-out query comes before this one's",
         true,
         {},
         {answer(kQuery, 1), answer(kQuery, 2)},
         RequestOutcome::Answered,
         2},
        {"the late report comes between the requests",
         true,
         {answer(kQuery, 1)},
         {answer(kQuery, 2)},
         RequestOutcome::Answered,
         2},
        {"only the late report comes: it is not taken",
         true,
         {},
         {answer(kQuery, 1)},
         RequestOutcome::TimedOut,
         0},
        {"a report nobody asked for is not the next request's",
         false,
         {answer(kQuery, 9), answer(kQuery, 9)},
         {},
         RequestOutcome::TimedOut,
         0},
        {"a failed status answers as well",
         false,
         {},
         {CommandReport{kQuery, FMS_FAILED, 4}},
         RequestOutcome::Answered,
         4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each case, because a case that ends in a timeout leaves a report owed,
        // which would swallow the next case's answer.
        CommandSync fresh{kFakeClock};
        CommandReport got;
        if (c.firstTimesOut) {
            ASSERT_EQ(fresh.request(CompletionForm::Polling, kQuery, [] { return FMS_PENDING; }),
                      RequestOutcome::TimedOut);
        }
        for (const CommandReport &r : c.before) fresh.signal(r);
        const RequestOutcome outcome = fresh.request(
            CompletionForm::Polling, kQuery,
            [&] {
                for (const CommandReport &r : c.during) fresh.signal(r);
                return FMS_PENDING;
            },
            &got);
        EXPECT_EQ(outcome, c.outcome);
        if (outcome == RequestOutcome::Answered) {
            EXPECT_EQ(got.value, c.value);
        }
    }
}

TEST_F(CommandSyncTest, ARefusedRequestReturnsAtOnceAndIsNeverCounted) {
    for (uint32_t refusal : {FMS_FAILED, FMS_INVALID_PARAMETER, FMS_FAILED_ALREADY_PENDING}) {
        SCOPED_TRACE(refusal);
        for (CompletionForm form : {CompletionForm::Polling, CompletionForm::Event}) {
            fakeNow = 1000;
            pauses = 0;
            EXPECT_EQ(sync.request(form, kQuery, [&] { return refusal; }), RequestOutcome::Refused);
            EXPECT_EQ(pauses.load(), 0u);
            EXPECT_EQ(fakeNow.load(), 1000u);
        }
        // Not counted: the next request's first report is its own.
        CommandReport got;
        // Had a refusal been counted as a report owed, this 8 would have gone to it and the query
        // would have timed out.
        EXPECT_EQ(query({answer(kQuery, 8)}, &got), RequestOutcome::Answered);
        EXPECT_EQ(got.value, 8u);
    }
}

TEST_F(CommandSyncTest, TheEventFormEndsOnItsReportFromAnotherThread) {
    CommandSync shortWait{kFakeClock, 1};
    CommandReport got;
    // A duplicate of an earlier answer left no mark on the event for the next wait.
    ASSERT_EQ(shortWait.request(
                  CompletionForm::Event, FMS_CMD_POWER_ON,
                  [&] {
                      shortWait.signal(answer(FMS_CMD_POWER_ON, 1));
                      return FMS_PENDING;
                  },
                  &got),
              RequestOutcome::Answered);
    // Arrives after the answered request and before the next one, so nothing waits for it. If it
    // set the event, the request below would return Answered at once.
    shortWait.signal(answer(FMS_CMD_POWER_ON, 1));
    EXPECT_EQ(
        shortWait.request(CompletionForm::Event, FMS_CMD_POWER_ON, [] { return FMS_PENDING; }),
        RequestOutcome::TimedOut);

    // Answered on the stack's thread while the client waits (without a timeout to speak of).
    std::thread stack;
    // The thread starts inside the request, so its report may come before the wait begins or
    // during it; both must end the wait.
    const RequestOutcome outcome = sync.request(
        CompletionForm::Event, FMS_CMD_POWER_ON,
        [&] {
            stack = std::thread([&] {
                sync.signal(CommandReport{FMS_CMD_POWER_ON, FMS_FM_ALREADY_ON, 0});
            });
            return FMS_PENDING;
        },
        &got);
    stack.join();
    EXPECT_EQ(outcome, RequestOutcome::Answered);
    // A status other than success still answers the request: it is passed on, and its meaning is
    // left to the caller.
    EXPECT_EQ(got.status, FMS_FM_ALREADY_ON);
}

// The stack answers on its own thread, request after request, in both forms; each wait gets
// its own value, whatever the interleaving.
TEST(CommandSyncThreadsTest, EveryRequestGetsItsOwnAnswerFromTheStacksThread) {
    CommandSync sync(WaitClock{&platform::tickCount, [](uint32_t) { std::this_thread::yield(); }});
    // Number of the newest request, 0 before the first. One request is outstanding at a time, so
    // the stack's thread sees each number and answers it once.
    std::atomic<uint32_t> asked{0};
    std::atomic<bool> done{false};
    std::thread stack([&] {
        uint32_t answered = 0;
        while (!done.load()) {
            const uint32_t n = asked.load();
            if (n == answered) {
                std::this_thread::yield();
                continue;
            }
            answered = n;
            // This parity rule must match the request loop below: even numbers use power-on and
            // the event form, odd ones kQuery and polling. Otherwise the wait would ignore the
            // report as another command's.
            const uint8_t command = n % 2 == 0 ? FMS_CMD_POWER_ON : kQuery;
            sync.signal(CommandReport{command, FMS_SUCCESSED, n});
        }
    });
    constexpr uint32_t kRequests = 2000;
    for (uint32_t n = 1; n <= kRequests; ++n) {
        const bool event = n % 2 == 0;
        CommandReport got;
        const RequestOutcome outcome = sync.request(
            event ? CompletionForm::Event : CompletionForm::Polling,
            event ? FMS_CMD_POWER_ON : kQuery,
            [&] {
                // Stored from inside the request, so the answer may arrive before FMS_PENDING is
                // returned. Stored any earlier, the report could come with no request open and be
                // dropped.
                asked.store(n);
                return FMS_PENDING;
            },
            &got);
        ASSERT_EQ(outcome, RequestOutcome::Answered) << "request " << n;
        ASSERT_EQ(got.value, n);
    }
    // Set once the last answer has been checked, so the thread does not stop with a request open;
    // the join then comes before sync and the atomics are destroyed.
    done.store(true);
    stack.join();
}

}  // namespace
}  // namespace selvor::test
