// One thread decodes while others read: every getter must return one consistent moment, and
// the ThreadSanitizer build must find no race.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "decoder_fixture.hpp"
#include "station_events.hpp"

namespace rdstest {
namespace {

constexpr int kRounds = 3000;
constexpr int kReaders = 3;
constexpr int32_t kFirstMjd = 58849;  // 1 January 2020

// Round k sends groups whose every field is a function of k, so that a reader can tell a
// consistent view from a mixture of two rounds.
std::vector<Group> roundGroups(int k) {
    const int v = k % 16;
    const BasicFlags flags{.tp = 0, .pty = 0, .ta = v & 1, .ms = v & 1, .di = 1};
    const char16_t c = static_cast<char16_t>(u'A' + k % 26);
    std::vector<Group> groups;
    // Twice, so that the name is confirmed.
    for (int cycle = 0; cycle < 2; ++cycle)
        for (int s = 0; s < 4; ++s) groups.push_back(group0A(s, chars2(c, c), flags));
    for (int s = 0; s < 16; ++s) groups.push_back(group2A(s, k & 1, chars2(c, c), chars2(c, c)));
    groups.push_back(group4A(kFirstMjd + k % 24, k % 24, 2 * (k % 24), 0));
    groups.push_back(anyGroup(8, 0, 0, 0, 0));
    return groups;
}

bool allSame(const std::u16string &s) {
    return s.find_first_not_of(s.empty() ? u'\0' : s[0]) == std::u16string::npos;
}

void checkConsistent(const Snapshot &s) {
    // TA and M/S come from the same groups and change together.
    EXPECT_EQ(s.pi.trafficFlags, s.pi.musicSpeech);
    EXPECT_TRUE(allSame(s.ps)) << platform::toUtf8(s.ps.c_str());
    EXPECT_EQ(s.ps.size() % 2, 0u);
    EXPECT_TRUE(allSame(s.text)) << platform::toUtf8(s.text.c_str());
    EXPECT_EQ(s.text.size() % 4, 0u);
    if (s.date.year != 0) {
        EXPECT_EQ(s.date.minute, 2 * s.date.hour);
        EXPECT_EQ(s.date.day, s.date.hour + 1);
        EXPECT_EQ(s.date.month, 1);
        EXPECT_EQ(s.date.year, 2020);
    }
}

std::atomic<int> callbacksSeen{0};

void readingCallback(int32_t) {
    checkConsistent(snapshot());
    RdsRegisterCallback(readingCallback);  // registering from inside must not block
    callbacksSeen.fetch_add(1, std::memory_order_relaxed);
}

class ConcurrencyTest : public DecoderTest {
  protected:
    void SetUp() override {
        DecoderTest::SetUp();
        platform::hooks::setDebugSink(nullptr);
    }
};

TEST_F(ConcurrencyTest, ReadersSeeWholeGroupsWhileThePumpDecodes) {
    std::vector<std::vector<Group>> rounds;
    for (int k = 0; k < kRounds; ++k) rounds.push_back(roundGroups(k));
    callbacksSeen = 0;
    RdsRegisterCallback(readingCallback);

    std::atomic<bool> done{false};
    std::atomic<long> reads{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < kReaders; ++i) {
        readers.emplace_back([&] {
            while (!done.load(std::memory_order_acquire)) {
                checkConsistent(snapshot());
                RdsDebug();
                reads.fetch_add(1, std::memory_order_relaxed);
            }
        });
    }
    std::thread toggler([&] {  // another client thread swapping the callback meanwhile
        while (!done.load(std::memory_order_acquire)) {
            RdsRegisterCallback(nullptr);
            RdsRegisterCallback(readingCallback);
            std::this_thread::yield();
        }
    });

    std::thread pump([&] {
        for (int k = 0; k < kRounds; ++k) {
            if (k % 500 == 0) tavrin::onFrequencyChange(87500 + k, 0);
            tavrin::setLastKind(1);
            for (const Group &g : rounds[k]) decode(g);
        }
        done.store(true, std::memory_order_release);
    });
    pump.join();
    toggler.join();
    for (std::thread &t : readers) t.join();
    RdsRegisterCallback(nullptr);

    EXPECT_GT(reads.load(), 0);
    EXPECT_GT(callbacksSeen.load(), 0);
    checkConsistent(snapshot());
    EXPECT_EQ(psName(), std::u16string(8, static_cast<char16_t>(u'A' + (kRounds - 1) % 26)));
}

}  // namespace
}  // namespace rdstest
