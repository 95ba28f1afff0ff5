// A client with a registered window reads each new record through the posted message's
// lParam when the message arrives: after the record left the queue, or after another client
// fetched it and fetched again. Run under ASan: a read of freed memory shows there.
#include <fms_api.h>

#include <functional>
#include <thread>

#include "session_fixture.hpp"

namespace fm_session_test {
namespace {

constexpr uint16_t kPi = 0x5A34;
constexpr uint32_t kMessage = 0x8400;
constexpr uint32_t kStart = 50000;

// Whole groups of one station, numbered in block B from first; C and D follow from B.
std::vector<uint8_t> numberedGroups(uint16_t first, int count) {
    const uint8_t status[] = {FMS_RDS_BLOCK_A, FMS_RDS_BLOCK_B, FMS_RDS_BLOCK_C, FMS_RDS_BLOCK_D};
    std::vector<uint8_t> bytes;
    for (int i = 0; i < count; ++i) {
        const auto n = static_cast<uint16_t>(first + i);
        const uint16_t blocks[] = {kPi, n, static_cast<uint16_t>(n + 0x100),
                                   static_cast<uint16_t>(n + 0x200)};
        for (int b = 0; b < 4; ++b) {
            bytes.push_back(static_cast<uint8_t>(blocks[b] >> 8));
            bytes.push_back(static_cast<uint8_t>(blocks[b]));
            bytes.push_back(status[b]);
        }
    }
    return bytes;
}

// What the window's owner finds through one message's lParam.
struct Read {
    uint32_t kind = 0;
    uint32_t frequency = 0;              // kind 0
    std::vector<uint16_t> groupNumbers;  // kind 1: block B of each group, checked against A, C, D
    bool operator==(const Read &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Read &r) {
    out << "{kind " << r.kind << ", " << r.frequency << " kHz, groups";
    for (uint16_t n : r.groupNumbers) out << ' ' << n;
    return out << '}';
}

class WindowClientTest : public SessionTest {
  protected:
    void SetUp() override {
        SessionTest::SetUp();
        window_ = PlatformCreateWindow();
        event_ = PlatformCreateEvent();
        ASSERT_NE(window_, nullptr);
        ASSERT_NE(event_, nullptr);
        platform::hooks::setTickCount(kStart);
        openPowered();
        ASSERT_EQ(FMRegisterNotification(handle_, window_, kMessage), FM_ERROR_SUCCESS);
    }
    void TearDown() override {
        SessionTest::TearDown();
        platform::hooks::useRealTickCount();
        PlatformDestroyWindow(window_);
        PlatformCloseEvent(event_);
    }

    // A fresh station whose synchroniser has locked: later batches come out whole. Everything
    // so far is fetched and its messages taken.
    void lockOnStation() {
        ASSERT_TRUE(fm_test_stack::deliverNow(fm_test_stack::frequencyEvent(99500)));
        ASSERT_TRUE(fm_test_stack::deliverNow(fm_test_stack::rdsData(numberedGroups(900, 3))));
        fetchAll();
        PlatformMessage message{};
        while (PlatformGetMessage(window_, &message, 0) == 1) {
        }
    }

    void deliver(uint16_t first, int count) {
        ASSERT_TRUE(
            fm_test_stack::deliverNow(fm_test_stack::rdsData(numberedGroups(first, count))));
    }

    // Another client's fetches, until the queue is empty; the last one frees what the one
    // before handed out.
    void fetchAll() {
        FmNotification *record = nullptr;
        do {
            ASSERT_EQ(FMGetNotification(handle_, &record), FM_ERROR_SUCCESS);
        } while (record != nullptr);
    }

    // Every waiting message, read as the window's owner reads it: through lParam, now.
    std::vector<Read> readMessages() {
        std::vector<Read> out;
        PlatformMessage message{};
        while (PlatformGetMessage(window_, &message, 0) == 1) {
            EXPECT_EQ(message.message, kMessage);
            EXPECT_EQ(message.wParam, reinterpret_cast<uintptr_t>(handle_));
            const auto *record = reinterpret_cast<const FmNotification *>(message.lParam);
            Read read;
            read.kind = record->kind;
            if (record->kind == FmNotifyFrequency) {
                read.frequency = record->frequency;
            } else {
                for (uint32_t i = 0; i < record->groupCount; ++i) {
                    const RdsGroupRecord &g = record->groups[i];
                    EXPECT_EQ(g.size, sizeof(RdsGroupRecord));
                    EXPECT_EQ(g.blockA, kPi);
                    EXPECT_EQ(g.blockC, static_cast<uint16_t>(g.blockB + 0x100));
                    EXPECT_EQ(g.blockD, static_cast<uint16_t>(g.blockB + 0x200));
                    read.groupNumbers.push_back(g.blockB);
                }
            }
            out.push_back(read);
        }
        return out;
    }

    void *window_ = nullptr;
    void *event_ = nullptr;
};

TEST_F(WindowClientTest, ReadsEveryRecordItWasPostedWhateverBecameOfItInTheQueue) {
    const Read batch{FmNotifyRdsGroups, 0, {1, 2}};
    const struct {
        const char *name;
        std::function<void()> meanwhile;
        std::vector<Read> read;
    } cases[] = {
        {"a frequency change dropped it",
         [] { ASSERT_TRUE(fm_test_stack::deliverNow(fm_test_stack::frequencyEvent(101300))); },
         {batch, {FmNotifyFrequency, 101300, {}}}},
        {"a newer batch aged it out",
         [this] {
             platform::hooks::setTickCount(kStart + 120001);
             deliver(3, 1);
         },
         {batch, {FmNotifyRdsGroups, 0, {3}}}},
        {"another client fetched it, then fetched again", [this] { fetchAll(); }, {batch}},
        {"a frequency change dropped the record that another client had fetched",
         [this] {
             FmNotification *record = nullptr;
             ASSERT_EQ(FMGetNotification(handle_, &record), FM_ERROR_SUCCESS);
             ASSERT_TRUE(fm_test_stack::deliverNow(fm_test_stack::frequencyEvent(88100)));
             fetchAll();
         },
         {batch, {FmNotifyFrequency, 88100, {}}}},
        {"a pump fetched everything on its own thread",
         [this] {
             std::thread pump([this] { fetchAll(); });
             pump.join();
         },
         {batch}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        platform::hooks::setTickCount(kStart);
        lockOnStation();
        deliver(1, 2);
        c.meanwhile();
        EXPECT_EQ(readMessages(), c.read);
    }
}

TEST_F(WindowClientTest, ReadsWhileAPumpFetchesAndTheStationChanges) {
    // The stack's thread produces, a pump fetches as fast as it can, and the window's owner
    // reads each message when it comes; nothing it reads has been freed.
    ASSERT_EQ(FMRegisterEvent(handle_, event_), FM_ERROR_SUCCESS);
    platform::hooks::useRealTickCount();
    std::atomic<bool> done{false};
    std::thread pump([&] {
        while (!done.load()) {
            PlatformWaitEvent(event_, 5);
            fetchAll();
        }
    });
    size_t reads = 0;
    for (uint16_t round = 0; round < 200; ++round) {
        if (round % 10 == 0) {
            fm_test_stack::deliverOnStackThread(fm_test_stack::frequencyEvent(90000 + round));
        }
        fm_test_stack::deliverOnStackThread(
            fm_test_stack::rdsData(numberedGroups(static_cast<uint16_t>(round * 4), 4)));
        reads += readMessages().size();
    }
    fm_test_stack::waitStackIdle();
    reads += readMessages().size();
    done.store(true);
    pump.join();
    EXPECT_GE(reads, 20u);
}

}  // namespace
}  // namespace fm_session_test
