// The pump publishes the full view while other threads read it: each getter must return one
// section as it stood between two groups, and the ThreadSanitizer build must find no race.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "full_view_fixture.hpp"

namespace rdstest {
namespace {

constexpr int kRounds = 2000;
constexpr int kReaders = 3;

// Round k sends a name, a radiotext and an AF list whose every entry is a function of k, so
// that a reader can tell one round's section from a mixture of two.
std::vector<Group> roundGroups(int k) {
    const auto c = static_cast<char16_t>(u'A' + k % 26);
    std::vector<Group> groups;
    for (int s = 0; s < 4; ++s) groups.push_back(group0A(s, chars2(c, c)));
    for (int s = 0; s < 16; ++s) groups.push_back(group2A(s, k & 1, chars2(c, c), chars2(c, c)));
    const int base = 1 + k % 100;  // three frequencies from base, method A
    groups.push_back(afPair(227, base));
    groups.push_back(afPair(base + 1, base + 2));
    groups.push_back(group4A(58849 + k % 300, k % 24, 2 * (k % 24), 0));
    return groups;
}

bool allSame(const std::u16string &s) {
    return s.find_first_not_of(s.empty() ? u'\0' : s[0]) == std::u16string::npos;
}

void checkConsistent() {
    RdsExTextInfo info{};
    const std::u16string ps = exText(RdsExGetCompleteProgramServiceName, &info);
    EXPECT_TRUE(allSame(ps));
    EXPECT_EQ(static_cast<size_t>(info.length), ps.size());
    EXPECT_TRUE(allSame(exText(RdsExGetCompleteRadioText)));
    EXPECT_TRUE(allSame(exText(RdsExGetRadioText)));
    const RdsExAfList af = exAfList();
    if (af.complete == 1) {
        ASSERT_EQ(af.count, 3);
        EXPECT_EQ(af.kHz[1], af.kHz[0] + 100);
        EXPECT_EQ(af.kHz[2], af.kHz[0] + 200);
    }
    RdsExClockTime clock{};
    ASSERT_EQ(RdsExGetClockTime(&clock), 0);
    if (clock.valid != 0) {
        const int64_t secondsOfDay = ((clock.utcSeconds % 86400) + 86400) % 86400;
        const int64_t hour = secondsOfDay / 3600;
        EXPECT_EQ(secondsOfDay % 3600 / 60, 2 * hour);
    }
}

TEST_F(FullViewTest, ReadersSeeWholeSectionsWhileThePumpPublishes) {
    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < kReaders; ++r)
        readers.emplace_back([&] {
            while (!done.load(std::memory_order_acquire)) {
                checkConsistent();
                reads.fetch_add(1, std::memory_order_relaxed);
            }
        });
    uint32_t changes = RdsExGetChangeCount();
    for (int k = 0; k < kRounds; ++k) {
        feed(roundGroups(k));
        const uint32_t now = RdsExGetChangeCount();
        EXPECT_GT(now, changes);
        changes = now;
    }
    done.store(true, std::memory_order_release);
    for (std::thread &t : readers) t.join();
    EXPECT_GT(reads.load(), 0);
    checkConsistent();
}

}  // namespace
}  // namespace rdstest
