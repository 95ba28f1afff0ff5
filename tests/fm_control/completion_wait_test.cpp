// The polling wait for a stack report: it looks for the report before each pause, so a report
// that is there already costs no pause.
#include <gtest/gtest.h>

#include <atomic>
#include <completion_wait.hpp>
#include <platform.hpp>

#include "rds_stream.hpp"

namespace selvor::test {
namespace {

std::atomic<uint32_t> pauses{0};
FmSession *waitingSession = nullptr;

void report(FmSession &session, uint32_t value) {
    signalCompletion(session, CompletionForm::Polling,
                     CommandReport{FMS_CMD_GET_MOST, FMS_SUCCESSED, value});
}

void countPause(uint32_t) {
    pauses.fetch_add(1);
}

// The report comes while the wait pauses for the first time.
void reportDuringPause(uint32_t) {
    if (pauses.fetch_add(1) == 0) report(*waitingSession, 3);
}

void reportFromTimer(void *) {
    report(*waitingSession, 2);
}

TEST(CompletionWaitTest, APollingWaitLooksBeforeItPauses) {
    const struct {
        const char *name;
        PollPause pause;
        bool reportFirst;
        bool timerReport;
        uint32_t value;
        uint32_t pauses;
    } cases[] = {
        {"reported before the wait", &countPause, true, false, 1, 0},
        {"reported by a timer message waiting for this thread", &countPause, false, true, 2, 0},
        {"reported during the first pause", &reportDuringPause, false, false, 3, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FmSession *session = new (std::nothrow) FmSession(nullptr, &library().settings);
        ASSERT_NE(session, nullptr);
        waitingSession = session;
        pauses = 0;
        const PollPause before = replacePollPause(c.pause);
        armCompletion(*session, CompletionForm::Polling, FMS_CMD_GET_MOST);
        if (c.reportFirst) report(*session, 1);
        if (c.timerReport) {
            ASSERT_TRUE(
                platform::postTimerMessage(platform::currentThreadId(), &reportFromTimer, nullptr));
        }
        CommandReport got;
        EXPECT_TRUE(waitForCompletion(*session, CompletionForm::Polling, &got));
        replacePollPause(before);
        EXPECT_EQ(got.value, c.value);
        EXPECT_EQ(pauses.load(), c.pauses);
        delete session;
    }
}

}  // namespace
}  // namespace selvor::test
