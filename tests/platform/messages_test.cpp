#include <fm_platform.h>
#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#endif

#include <platform.hpp>
#include <thread>
#include <vector>

namespace {

TEST(Window, PostedMessagesArriveInOrder) {
    void *window = PlatformCreateWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(platform::postMessage(window, 0x8001, 1, 100));
    EXPECT_TRUE(platform::postMessage(window, 0x8002, 2, -5));
    EXPECT_EQ(PlatformPendingMessages(window), 2u);
    PlatformMessage m{};
    ASSERT_EQ(PlatformGetMessage(window, &m, 0), 1);
    EXPECT_EQ(m.message, 0x8001u);
    EXPECT_EQ(m.wParam, 1u);
    EXPECT_EQ(m.lParam, 100);
    ASSERT_EQ(PlatformGetMessage(window, &m, 0), 1);
    EXPECT_EQ(m.lParam, -5);
    EXPECT_EQ(PlatformGetMessage(window, &m, 5), 0);
    PlatformDestroyWindow(window);
}

// The public functions given NULL: nothing happens, and the results say so at once.
TEST(PublicHandles, NullIsRefusedWithoutWaiting) {
    PlatformSetEvent(nullptr);
    PlatformCloseEvent(nullptr);
    PlatformDestroyWindow(nullptr);
    EXPECT_EQ(PlatformWaitEvent(nullptr, PLATFORM_INFINITE), PLATFORM_WAIT_FAILED);
    EXPECT_EQ(PlatformEventFd(nullptr), -1);
    PlatformMessage m{7, 8, 9};
    EXPECT_EQ(PlatformGetMessage(nullptr, &m, PLATFORM_INFINITE), 0);
    EXPECT_EQ(m.message, 7u);
    EXPECT_EQ(PlatformPendingMessages(nullptr), 0u);
    void *window = PlatformCreateWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(platform::postMessage(window, 0x8001, 1, 2));
    EXPECT_EQ(PlatformGetMessage(window, nullptr, PLATFORM_INFINITE), 0);
    EXPECT_EQ(PlatformPendingMessages(window), 1u);
    // A window destroyed with a message still queued drops it.
    PlatformDestroyWindow(window);
}

#if defined(_WIN32)
// The window is a real one: the client's own message calls see what selvor posts, and a
// message posted by the system's call is read by the platform's.
TEST(Window, IsARealWindowOfTheCreatingThread) {
    void *window = PlatformCreateWindow();
    ASSERT_NE(window, nullptr);
    auto *hwnd = static_cast<HWND>(window);
    EXPECT_TRUE(::IsWindow(hwnd));
    EXPECT_EQ(::GetWindowThreadProcessId(hwnd, nullptr), ::GetCurrentThreadId());
    ASSERT_TRUE(platform::postMessage(window, 0x8003, 3, 30));
    MSG msg{};
    ASSERT_TRUE(::PeekMessageW(&msg, hwnd, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, 0x8003u);
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_EQ(msg.lParam, 30);
    ASSERT_TRUE(::PostMessageW(hwnd, 0x8004, 4, 40));
    PlatformMessage m{};
    ASSERT_EQ(PlatformGetMessage(window, &m, 0), 1);
    EXPECT_EQ(m.message, 0x8004u);
    PlatformDestroyWindow(window);
    EXPECT_FALSE(::IsWindow(hwnd));
}

// A message posted from another thread wakes a reader that waits for it.
TEST(Window, WaitingReaderWakesForAMessageFromAnotherThread) {
    void *window = PlatformCreateWindow();
    ASSERT_NE(window, nullptr);
    std::thread poster([window] { platform::postMessage(window, 0x8005, 5, 50); });
    PlatformMessage m{};
    EXPECT_EQ(PlatformGetMessage(window, &m, PLATFORM_INFINITE), 1);
    EXPECT_EQ(m.message, 0x8005u);
    poster.join();
    PlatformDestroyWindow(window);
}
#endif

TEST(Window, PostToNullFails) {
    EXPECT_FALSE(platform::postMessage(nullptr, 1, 0, 0));
}

struct Counter {
    std::vector<int> seen;
};

void record(void *context) {
    static_cast<Counter *>(context)->seen.push_back(1);
}

TEST(TimerMessages, DispatchRunsTheProcedureOnTheReceivingThread) {
    Counter counter;
    const platform::ThreadId me = platform::currentThreadId();
    std::thread poster([&] {
        EXPECT_TRUE(platform::postTimerMessage(me, record, &counter));
        EXPECT_TRUE(platform::postTimerMessage(me, record, &counter));
    });
    poster.join();
    EXPECT_TRUE(counter.seen.empty());  // nothing runs until this thread dispatches

    platform::ThreadMessage m;
    ASSERT_TRUE(platform::peekRemoveTimerMessage(&m));
    EXPECT_EQ(m.message, platform::kTimerMessage);
    platform::translateMessage(m);
    platform::dispatchMessage(m);
    EXPECT_EQ(counter.seen.size(), 1u);
    ASSERT_TRUE(platform::peekRemoveTimerMessage(&m));
    platform::dispatchMessage(m);
    EXPECT_EQ(counter.seen.size(), 2u);
    EXPECT_FALSE(platform::peekRemoveTimerMessage(&m));
}

TEST(TimerMessages, OtherThreadsQueuesAreSeparate) {
    Counter counter;
    platform::ThreadId other = 0;
    std::thread t([&] { other = platform::currentThreadId(); });
    t.join();
    EXPECT_NE(other, platform::currentThreadId());
    // The thread has ended: its queue is gone.
    EXPECT_FALSE(platform::postTimerMessage(other, record, &counter));
}

}  // namespace
