// FMOpen when memory runs out: the library's internals are linked in directly so that its
// allocations can be made to fail.
#include <allocation.hpp>

#include "session_fixture.hpp"

namespace fm_session_test {
namespace {

using ::testing::IsEmpty;

class OpenAllocationTest : public SessionTest {
  protected:
    void TearDown() override {
        selvor::allocation_hooks::reset();
        SessionTest::TearDown();
    }
};

TEST_F(OpenAllocationTest, FailsCleanlyWhenTheSessionOrItsBufferCannotBeAllocated) {
    const struct {
        const char *what;
        uint32_t successesFirst;
    } cases[] = {{"session", 0}, {"RDS buffer", 1}};
    const int64_t liveBefore = selvor::allocation_hooks::liveAllocations();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        selvor::allocation_hooks::failAfter(c.successesFirst, 1);
        PlatformSetLastError(0);
        EXPECT_EQ(FMOpen(0), nullptr);
        EXPECT_EQ(PlatformGetLastError(), FM_ERROR_NOT_ENOUGH_MEMORY);
        selvor::allocation_hooks::reset();
        EXPECT_EQ(selvor::allocation_hooks::liveAllocations(), liveBefore);
        EXPECT_THAT(fm_test_stack::calls(), IsEmpty());
        EXPECT_THAT(DebugLog::take(), IsEmpty());
    }
    // Nothing stayed open.
    handle_ = FMOpen(0);
    EXPECT_NE(handle_, nullptr);
}

}  // namespace
}  // namespace fm_session_test
