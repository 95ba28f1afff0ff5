// The scriptable stack keeps the RDS-data contract: an event's count never exceeds the bytes
// it points at, whatever a test writes into the record.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "test_stack.hpp"

namespace fm_test_stack {
namespace {

std::vector<uint16_t> gCounts;       // the count of every RDS-data event seen
std::vector<size_t> gBytesReadable;  // how many bytes its data pointer had behind it

uint32_t onEvent(const void *event) {
    const auto *rds = static_cast<const FmStackRdsEvent *>(event);
    if (rds->type != FMS_EVENT_RDS_DATA) return 0;
    gCounts.push_back(rds->count);
    // Reading every byte the count names lets ASan catch a count beyond the buffer.
    size_t sum = 0;
    for (uint16_t i = 0; i < rds->count; ++i) sum += rds->data[i];
    gBytesReadable.push_back(sum);
    return 0;
}

EventRecord withCount(EventRecord r, uint16_t count) {
    std::memcpy(r.bytes + offsetof(FmStackRdsEvent, count), &count, sizeof count);
    return r;
}

TEST(TestStackRdsData, TheCountNeverExceedsTheBytes) {
    uint32_t word = 0;
    FmStackHandle handle = 0;
    ASSERT_EQ(FM_Create(&word, &onEvent, &handle), FMS_SUCCESSED);
    const struct {
        const char *what;
        EventRecord record;
        uint16_t count;
    } cases[] = {
        {"as built", rdsData(std::vector<uint8_t>(12, 1)), 12},
        {"a count written smaller", withCount(rdsData(std::vector<uint8_t>(12, 1)), 5), 5},
        {"a count written beyond the bytes", withCount(rdsData(std::vector<uint8_t>(12, 1)), 40),
         12},
        {"no bytes at all", withCount(bareEvent(FMS_EVENT_RDS_DATA), 3), 0},
        {"the most a count can say", rdsData(std::vector<uint8_t>(UINT16_MAX, 1)), UINT16_MAX},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        gCounts.clear();
        gBytesReadable.clear();
        ASSERT_TRUE(deliverNow(c.record));
        ASSERT_EQ(gCounts.size(), 1u);
        EXPECT_EQ(gCounts[0], c.count);
        EXPECT_EQ(gBytesReadable[0], c.count);  // every byte is 1
    }
    EXPECT_THROW(rdsData(std::vector<uint8_t>(UINT16_MAX + 1, 1)), std::length_error);
}

}  // namespace
}  // namespace fm_test_stack
