#include <fm_platform.h>
#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#endif

#include <condition_variable>
#include <mutex>
#include <platform.hpp>
#include <test_hooks.hpp>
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
    const uint32_t held = platform::hooks::liveTimerRecords();
    std::thread poster([&] {
        EXPECT_TRUE(platform::postTimerMessage(me, record, &counter));
        EXPECT_TRUE(platform::postTimerMessage(me, record, &counter));
    });
    poster.join();
    EXPECT_TRUE(counter.seen.empty());  // nothing runs until this thread dispatches
    EXPECT_EQ(platform::hooks::liveTimerRecords(), held + 2);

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
    EXPECT_EQ(platform::hooks::liveTimerRecords(), held);
}

// Messages posted to a thread that ends without taking them go with it: nothing is held for
// them afterwards, and the ended thread takes no more.
TEST(TimerMessages, ThoseOfAThreadThatEndsFirstAreFreed) {
    Counter counter;
    const uint32_t held = platform::hooks::liveTimerRecords();
    std::mutex lock;
    std::condition_variable changed;
    platform::ThreadId receiver = 0;  // guarded by lock
    bool posted = false;              // guarded by lock
    std::thread t([&] {
        std::unique_lock<std::mutex> guard(lock);
        receiver = platform::currentThreadId();
        changed.notify_all();
        changed.wait(guard, [&] { return posted; });
    });
    {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [&] { return receiver != 0; });
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(platform::postTimerMessage(receiver, record, &counter));
        EXPECT_EQ(platform::hooks::liveTimerRecords(), held + 3);
        posted = true;
    }
    changed.notify_all();
    t.join();
    EXPECT_EQ(platform::hooks::liveTimerRecords(), held);
    EXPECT_FALSE(platform::postTimerMessage(receiver, record, &counter));
    EXPECT_EQ(platform::hooks::liveTimerRecords(), held);
    EXPECT_TRUE(counter.seen.empty());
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

#if defined(_WIN32)
int systemTimerCalls = 0;

VOID CALLBACK countSystemTimer(HWND, UINT, UINT_PTR, DWORD) {
    ++systemTimerCalls;
}

// The platform's timer messages never reach the system as WM_TIMER messages, whose procedure
// DispatchMessageW calls only when SetTimer registered it; a client's own SetTimer timer of
// the thread is a timer message as well, and dispatching it calls its procedure.
TEST(TimerMessages, ThePlatformsAreNoSystemTimersAndTheSystemsAreDispatched) {
    Counter counter;
    ASSERT_TRUE(platform::postTimerMessage(platform::currentThreadId(), record, &counter));
    MSG msg{};
    // hWnd -1: the thread's own messages; none is a WM_TIMER.
    EXPECT_FALSE(::PeekMessageW(&msg, reinterpret_cast<HWND>(-1), WM_TIMER, WM_TIMER, PM_NOREMOVE));
    platform::ThreadMessage m;
    ASSERT_TRUE(platform::peekRemoveTimerMessage(&m));
    platform::translateMessage(m);
    platform::dispatchMessage(m);
    EXPECT_EQ(counter.seen.size(), 1u);

    systemTimerCalls = 0;
    const UINT_PTR timer = ::SetTimer(nullptr, 0, USER_TIMER_MINIMUM, &countSystemTimer);
    ASSERT_NE(timer, 0u);
    // Until the system makes the timer's message.
    while (!::PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_NOREMOVE))
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_TIMER);
    ASSERT_TRUE(platform::peekRemoveTimerMessage(&m));
    EXPECT_EQ(m.message, platform::kTimerMessage);
    platform::translateMessage(m);
    platform::dispatchMessage(m);
    ::KillTimer(nullptr, timer);
    EXPECT_EQ(systemTimerCalls, 1);
    EXPECT_EQ(counter.seen.size(), 1u);
}
#endif

}  // namespace
