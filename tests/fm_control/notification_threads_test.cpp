// A producer on the stack's side and a consumer on the client's side, at the same time.
#include <fm_platform.h>
#include <gtest/gtest.h>
#include <selvor.h>

#include <atomic>
#include <random>
#include <set>
#include <thread>

#include "rds_stream.hpp"

namespace selvor::test {
namespace {

constexpr uint16_t kPi = 0x2205;
constexpr uint32_t kFirstFrequency = 100000;

// What the consumer saw: RDS groups are numbered by the producer in block B (with block C
// carrying the high half), frequency records by their frequency.
struct Seen {
    std::vector<uint32_t> groupNumbers;
    std::vector<uint32_t> frequencies;
    size_t records = 0;
};

class NotificationThreadsTest : public OpenSessionTest {
  protected:
    void SetUp() override {
        OpenSessionTest::SetUp();
        platform::hooks::useRealTickCount();
        ASSERT_EQ(FMRegisterEvent(handle(), event_), FM_ERROR_SUCCESS);
    }
    void TearDown() override {
        OpenSessionTest::TearDown();
        PlatformCloseEvent(event_);
    }

    // Runs the consumer until the producer is done and the queue is empty.
    Seen consume(const std::atomic<bool> &producerDone) {
        Seen seen;
        for (;;) {
            const bool done = producerDone.load();
            PlatformWaitEvent(event_, 5);
            FmNotification *record = nullptr;
            while (FMGetNotification(handle(), &record) == FM_ERROR_SUCCESS && record != nullptr) {
                ++seen.records;
                if (record->kind == FmNotifyFrequency) {
                    seen.frequencies.push_back(record->frequency);
                    continue;
                }
                for (uint32_t i = 0; i < record->groupCount; ++i) {
                    const RdsGroupRecord &g = record->groups[i];
                    seen.groupNumbers.push_back(static_cast<uint32_t>(g.blockC) << 16 | g.blockB);
                }
            }
            if (done) return seen;
        }
    }

    void *event_ = PlatformCreateEvent();
};

Bytes numberedGroups(uint32_t first, uint32_t count) {
    Bytes stream;
    for (uint32_t n = first; n < first + count; ++n) {
        appendGroup(stream,
                    Group{kPi, static_cast<uint16_t>(n), static_cast<uint16_t>(n >> 16), 0});
    }
    return stream;
}

// Chunks of random length, not aligned to groups.
template <typename Feed>
void feedInChunks(const Bytes &stream, std::mt19937 &random, Feed feed) {
    size_t at = 0;
    while (at < stream.size()) {
        const size_t n =
            std::min(stream.size() - at, std::uniform_int_distribution<size_t>(1, 200)(random));
        feed(Bytes(stream.begin() + static_cast<ptrdiff_t>(at),
                   stream.begin() + static_cast<ptrdiff_t>(at + n)));
        at += n;
    }
}

TEST_F(NotificationThreadsTest, EveryGroupIsFetchedOnceAndInOrder) {
    constexpr uint32_t kGroups = 20000;
    std::atomic<bool> done{false};
    std::thread producer([&] {
        std::mt19937 random(7);
        feedInChunks(numberedGroups(0, kGroups), random,
                     [&](const Bytes &chunk) { deliver(chunk); });
        done.store(true);
    });
    const Seen seen = consume(done);
    producer.join();

    // The search holds back nothing once locked: every group arrives, once, in order.
    ASSERT_EQ(seen.groupNumbers.size(), kGroups);
    for (uint32_t i = 0; i < kGroups; ++i) ASSERT_EQ(seen.groupNumbers[i], i);
    EXPECT_TRUE(seen.frequencies.empty());
}

TEST_F(NotificationThreadsTest, FrequencyChangesAndAgeOutLoseRecordsButNeverRepeatThem) {
    constexpr uint32_t kRounds = 60;
    constexpr uint32_t kGroupsPerRound = 300;
    std::atomic<bool> done{false};
    std::thread producer([&] {
        std::mt19937 random(11);
        uint32_t tick = 1;
        for (uint32_t round = 0; round < kRounds; ++round) {
            // Ticks jump now and then past the age limit, so that age-out runs too.
            tick += round % 7 == 0 ? kNotificationMaxAgeMs + 1 : 100;
            platform::hooks::setTickCount(tick);
            session->publishFrequencyChange(kFirstFrequency + round, FM_REASON_TUNED);
            feedInChunks(numberedGroups(round * kGroupsPerRound, kGroupsPerRound), random,
                         [&](const Bytes &chunk) { deliver(chunk); });
        }
        done.store(true);
    });
    const Seen seen = consume(done);
    producer.join();

    // Records can be drained or aged out unfetched, but what is fetched is fetched once and
    // in the order it was made.
    for (size_t i = 1; i < seen.groupNumbers.size(); ++i) {
        ASSERT_LT(seen.groupNumbers[i - 1], seen.groupNumbers[i]);
    }
    for (size_t i = 1; i < seen.frequencies.size(); ++i) {
        ASSERT_LT(seen.frequencies[i - 1], seen.frequencies[i]);
    }
    ASSERT_FALSE(seen.frequencies.empty());
    // The last frequency record is never drained: nothing comes after it but RDS batches.
    EXPECT_EQ(seen.frequencies.back(), kFirstFrequency + kRounds - 1);
    // Every group numbered in a round belongs to that round's station.
    for (uint32_t n : seen.groupNumbers) ASSERT_LT(n, kRounds * kGroupsPerRound);
    // The fixture checks that every record not fetched was freed.
}

}  // namespace
}  // namespace selvor::test
