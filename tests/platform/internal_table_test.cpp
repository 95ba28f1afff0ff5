#include <fm_platform.h>
#include <gtest/gtest.h>
#include <platform_internal.h>

#include <platform.hpp>
#include <string>
#include <test_hooks.hpp>
#include <vector>

namespace {

// Only the layout this library was built with is handed out, always the same table.
TEST(InternalTable, OnlyForItsOwnLayout) {
    const PlatformInternalApi *table = PlatformInternal(PLATFORM_INTERNAL_VERSION);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(PlatformInternal(PLATFORM_INTERNAL_VERSION), table);
    for (uint32_t other : {0u, PLATFORM_INTERNAL_VERSION + 1, 0xFFFFFFFFu})
        EXPECT_EQ(PlatformInternal(other), nullptr) << other;
}

// The table and the client API reach the same objects and the same per-thread value.
TEST(InternalTable, SharesTheStateOfTheClientApi) {
    const PlatformInternalApi &table = *PlatformInternal(PLATFORM_INTERNAL_VERSION);
    table.setLastError(1234);
    EXPECT_EQ(PlatformGetLastError(), 1234u);
    PlatformSetLastError(0);
    EXPECT_EQ(table.lastError(), 0u);

    void *event = table.createEvent();
    ASSERT_NE(event, nullptr);
#if defined(_WIN32)
    EXPECT_EQ(PlatformEventFd(event), -1);  // the handle itself is waitable there
#else
    EXPECT_GE(PlatformEventFd(event), 0);
#endif
    PlatformSetEvent(event);
    EXPECT_EQ(table.waitEvent(event, 0), PLATFORM_WAIT_OBJECT_0);
    EXPECT_EQ(PlatformWaitEvent(event, 0), PLATFORM_WAIT_TIMEOUT);
    PlatformCloseEvent(event);

    void *window = PlatformCreateWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(table.postMessage(window, 0x8001u, 7, -3), 1);
    EXPECT_EQ(table.postMessage(nullptr, 0x8001u, 7, -3), 0);
    PlatformMessage message{};
    ASSERT_EQ(PlatformGetMessage(window, &message, 0), 1);
    EXPECT_EQ(message.message, 0x8001u);
    EXPECT_EQ(message.wParam, 7u);
    EXPECT_EQ(message.lParam, -3);
    PlatformDestroyWindow(window);
}

// A sink the hooks replace is not called again; the next one gets every later line.
TEST(InternalTable, HookSinkReplacedAndDetached) {
    std::vector<std::u16string> first, second;
    platform::hooks::setDebugSink([&](const char16_t *t) { first.emplace_back(t); });
    platform::debugOutput(u"a");
    platform::hooks::setDebugSink([&](const char16_t *t) { second.emplace_back(t); });
    platform::debugOutput(u"b");
    PlatformAttachDebugger(nullptr, nullptr);
    EXPECT_FALSE(platform::debuggerAttached());
    platform::debugOutput(u"lost");
    platform::hooks::setDebugSink(nullptr);
    EXPECT_EQ(first, std::vector<std::u16string>{u"a"});
    EXPECT_EQ(second, std::vector<std::u16string>{u"b"});
}

}  // namespace
