// The notifier alone, without a session or a stack: who is signalled, what a frequency change
// leaves, real receptions cut into batches, and a producer racing the client's registration.
#include <fm_platform.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <group_log.hpp>
#include <memory>
#include <notifier.hpp>
#include <string>
#include <thread>

#include "rds_stream.hpp"

namespace selvor::test {
namespace {

constexpr uint16_t kPi = 0x6204;
constexpr uint32_t kMessage = 0x8004;
// What the notifier posts as wParam: the owner's handle, here an address of no object.
const void *const kHandle = reinterpret_cast<const void *>(uintptr_t{0x5E55});

class NotifierTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(notifier_->usable()); }
    void TearDown() override {
        notifier_.reset();
        EXPECT_EQ(allocation_hooks::liveAllocations(), liveBefore_) << "memory leaked";
    }

    Notifier &notifier() { return *notifier_; }
    void deliver(const Bytes &chunk) { notifier().onRdsData(RdsEvent(chunk).payload()); }
    FmNotification *fetch() {
        FmNotification *record = nullptr;
        EXPECT_EQ(notifier().takeNotification(&record), FM_ERROR_SUCCESS);
        return record;
    }
    size_t pendingMessages() const { return PlatformPendingMessages(window_.get()); }
    void *windowHandle() const { return window_.get(); }
    PlatformMessage takeMessage() {
        PlatformMessage message{};
        EXPECT_EQ(PlatformGetMessage(window_.get(), &message, 0), 1);
        return message;
    }

    std::atomic<uint32_t> frequency_{87500};
    platform::Event event_;

  private:
    struct WindowCloser {
        void operator()(void *window) const { PlatformDestroyWindow(window); }
    };
    std::unique_ptr<void, WindowCloser> window_{PlatformCreateWindow()};
    // Counted before the notifier makes its buffer.
    int64_t liveBefore_ = allocation_hooks::liveAllocations();
    std::unique_ptr<Notifier> notifier_ = std::make_unique<Notifier>(kHandle, &frequency_);
};

TEST_F(NotifierTest, EachRegisteredClientIsSignalledOncePerRecord) {
    const struct {
        const char *name;
        bool window;
        bool event;
    } cases[] = {
        {"nobody", false, false},
        {"a window", true, false},
        {"an event", false, true},
        {"both", true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        notifier().registerWindow(c.window ? windowHandle() : nullptr, kMessage);
        notifier().registerEvent(c.event ? event_.get() : nullptr);
        notifier().lockRdsTo(kPi);
        deliver(stationGroups(kPi, 3));
        notifier().publishFrequencyChange(95000, FM_REASON_TUNED);
        EXPECT_EQ(frequency_.exchange(87500), 95000u) << "recorded with or without a client";

        const bool registered = c.window || c.event;
        EXPECT_EQ(notifier().queued(), registered ? 1u : 0u) << "the batch drained by the change";
        EXPECT_EQ(notifier().rdsSync().held(), 0);
        EXPECT_EQ(platform::waitEvent(event_.get(), 0) == platform::kWaitObject0, c.event);
        ASSERT_EQ(pendingMessages(), c.window ? 2u : 0u);
        FmNotification *change = fetch();
        EXPECT_EQ(change != nullptr, registered);
        if (c.window) {
            // The batch's record went with the change, but its address stays readable.
            const PlatformMessage batch = takeMessage();
            EXPECT_EQ(batch.message, kMessage);
            EXPECT_EQ(batch.wParam, reinterpret_cast<uintptr_t>(kHandle));
            const auto *record = reinterpret_cast<const FmNotification *>(batch.lParam);
            EXPECT_TRUE(notifier().isRetired(record));
            EXPECT_EQ(record->kind, FmNotifyRdsGroups);
            EXPECT_EQ(record->groupCount, 3u);
            EXPECT_EQ(takeMessage().lParam, reinterpret_cast<intptr_t>(change));
        }
        if (change != nullptr) {
            EXPECT_EQ(change->kind, FmNotifyFrequency);
            EXPECT_EQ(change->frequency, 95000u);
            EXPECT_EQ(change->reason, FM_REASON_TUNED);
        }
        notifier().tearDown();
    }
}

// Real receptions in the stack's byte format, fed in chunks of changing length: the batches
// handed out hold every group of the station once, in order.
TEST_F(NotifierTest, RealReceptionsComeOutAsBatchesOfEveryGroup) {
    const std::filesystem::path dir(FM_CAPTURE_DIR);
    if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "no captures at " << dir;
    notifier().registerEvent(event_.get());
    int files = 0;
    for (const auto &entry : std::filesystem::directory_iterator(dir)) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".spy" && ext != ".rds") continue;
        SCOPED_TRACE(entry.path().filename().string());
        std::string error;
        auto log = rdslog::readGroupLog(entry.path().string(), &error);
        ASSERT_TRUE(log.has_value()) << error;
        std::vector<Group> sent;
        Bytes stream;
        for (const auto &g : log->groups) {
            if (!g.complete()) continue;
            if (!sent.empty() && g.blocks[0] != sent.front().a) continue;
            sent.push_back(Group{g.blocks[0], g.blocks[1], g.blocks[2], g.blocks[3]});
            appendGroup(stream, sent.back());
        }
        if (sent.size() < 3 || sent.front().a == 0xFFFF) continue;
        notifier().publishFrequencyChange(100000, FM_REASON_TUNED);
        ASSERT_NE(fetch(), nullptr);
        std::vector<Group> got;
        size_t batches = 0;
        for (size_t at = 0, n = 7; at < stream.size(); at += n, n = n % 131 + 11) {
            deliver(
                Bytes(stream.begin() + static_cast<ptrdiff_t>(at),
                      stream.begin() + static_cast<ptrdiff_t>(std::min(stream.size(), at + n))));
            while (FmNotification *record = fetch()) {
                ++batches;
                ASSERT_EQ(record->kind, FmNotifyRdsGroups);
                for (uint32_t i = 0; i < record->groupCount; ++i) {
                    got.push_back(groupOf(record->groups[i]));
                }
            }
        }
        EXPECT_EQ(got, sent);
        EXPECT_LT(batches, sent.size()) << "chunks longer than a group bring several at once";
        ++files;
    }
    EXPECT_GT(files, 0);
}

// The stack's thread delivers while the client registers, unregisters and fetches on its own:
// what is fetched is in order and never twice, and nothing is left behind.
TEST_F(NotifierTest, AProducerRacesTheClientsRegistration) {
    constexpr uint32_t kGroups = 6000;
    notifier().registerEvent(event_.get());
    std::atomic<bool> done{false};
    std::thread stack([&] {
        Bytes stream;
        for (uint32_t n = 0; n < kGroups; ++n) {
            appendGroup(stream, Group{kPi, static_cast<uint16_t>(n), 0, 0});
        }
        for (size_t at = 0; at < stream.size(); at += 30) {
            deliver(
                Bytes(stream.begin() + static_cast<ptrdiff_t>(at),
                      stream.begin() + static_cast<ptrdiff_t>(std::min(stream.size(), at + 30))));
            if (at % 3000 == 0)
                notifier().publishFrequencyChange(static_cast<uint32_t>(90000 + at),
                                                  FM_REASON_TUNED);
        }
        done.store(true);
    });
    std::vector<uint32_t> seen;
    std::vector<uint32_t> frequencies;
    for (uint32_t round = 0;; ++round) {
        const bool finished = done.load();
        // Now and then the client goes away for a moment: batches meanwhile are dropped.
        notifier().registerWindow(round % 5 == 0 ? windowHandle() : nullptr, kMessage);
        notifier().registerEvent(round % 7 == 3 ? nullptr : event_.get());
        while (FmNotification *record = fetch()) {
            if (record->kind == FmNotifyFrequency) {
                frequencies.push_back(record->frequency);
                continue;
            }
            for (uint32_t i = 0; i < record->groupCount; ++i) {
                seen.push_back(record->groups[i].blockB);
            }
        }
        if (finished) break;
    }
    stack.join();
    for (size_t i = 1; i < seen.size(); ++i) ASSERT_LT(seen[i - 1], seen[i]);
    for (size_t i = 1; i < frequencies.size(); ++i) ASSERT_LT(frequencies[i - 1], frequencies[i]);
    EXPECT_FALSE(seen.empty());
    while (pendingMessages() != 0) takeMessage();
    // The fixture checks that the records not fetched were freed with the notifier.
}

}  // namespace
}  // namespace selvor::test
