/*
 * Checks the platform's auto-reset events and its last-error value, through both the C++ wrappers
 * and the exported C functions. An event holds at most one pending signal, and a successful wait
 * takes it. Clients can also wait by the system's own means: on the handle itself under Windows,
 * by polling a descriptor elsewhere.
 */
#include <fm_platform.h>
#include <gtest/gtest.h>
#include <selvor.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <poll.h>
#include <unistd.h>
#endif

#include <atomic>
#include <platform.hpp>
#include <thread>

namespace {

TEST(AutoResetEvent, SignalIsConsumedByOneWait) {
    platform::Event event;
    ASSERT_TRUE(event);
    EXPECT_EQ(platform::waitEvent(event.get(), 0), platform::kWaitTimeout);
    // Two sets leave one signal: the first wait below takes it and the second times out.
    platform::setEvent(event.get());
    platform::setEvent(event.get());  // signals coalesce
    EXPECT_EQ(platform::waitEvent(event.get(), 0), platform::kWaitObject0);
    EXPECT_EQ(platform::waitEvent(event.get(), 0), platform::kWaitTimeout);
}

TEST(AutoResetEvent, ResetClearsAPendingSignal) {
    platform::Event event;
    platform::setEvent(event.get());
    platform::resetEvent(event.get());
    EXPECT_EQ(platform::waitEvent(event.get(), 10), platform::kWaitTimeout);
}

TEST(AutoResetEvent, WakesAWaiterOnAnotherThread) {
    platform::Event event;
    std::atomic<uint32_t> result{99};
    std::thread waiter([&] { result = platform::waitEvent(event.get(), platform::kInfinite); });
    // Either thread may get there first: a signal set before the wait starts stays pending, so the
    // waiter cannot miss it.
    platform::setEvent(event.get());
    waiter.join();
    EXPECT_EQ(result.load(), platform::kWaitObject0);
}

TEST(AutoResetEvent, NullHandleFails) {
    EXPECT_EQ(platform::waitEvent(nullptr, 0), platform::kWaitFailed);
    EXPECT_FALSE(platform::setEvent(nullptr));
}

#if defined(_WIN32)
// The event is a real event object: a client waits on the handle itself, and there is no
// descriptor.
TEST(AutoResetEvent, ClientWaitsOnTheHandle) {
    void *event = PlatformCreateEvent();
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(PlatformEventFd(event), -1);
    EXPECT_EQ(::WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    PlatformSetEvent(event);
    HANDLE handles[] = {event};
    // The system's wait takes the signal just as the platform's does, since the event resets
    // itself.
    EXPECT_EQ(::WaitForMultipleObjects(1, handles, FALSE, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(PlatformWaitEvent(event, 0), PLATFORM_WAIT_TIMEOUT);  // consumed above
    ::SetEvent(event);
    EXPECT_EQ(PlatformWaitEvent(event, 0), PLATFORM_WAIT_OBJECT_0);
    PlatformCloseEvent(event);
}
#else
TEST(AutoResetEvent, ClientCanPollItsDescriptor) {
    void *event = PlatformCreateEvent();
    ASSERT_NE(event, nullptr);
    pollfd p{PlatformEventFd(event), POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 0), 0);
    PlatformSetEvent(event);
    // Polling only reports the signal. The platform's wait is what takes it, and after that the
    // descriptor is no longer readable.
    EXPECT_EQ(::poll(&p, 1, 0), 1);
    EXPECT_EQ(PlatformWaitEvent(event, 0), PLATFORM_WAIT_OBJECT_0);
    EXPECT_EQ(::poll(&p, 1, 0), 0);
    PlatformCloseEvent(event);
}
#endif

TEST(LastError, IsPerThread) {
    PlatformSetLastError(FM_ERROR_ALREADY_ATTACHED);
    // Starts at something other than success, so the check proves that the thread really stored
    // what it read.
    uint32_t other = 1;
    std::thread t([&] { other = PlatformGetLastError(); });
    t.join();
    EXPECT_EQ(other, FM_ERROR_SUCCESS);
    EXPECT_EQ(PlatformGetLastError(), FM_ERROR_ALREADY_ATTACHED);
}

#if defined(_WIN32)
// The value is set as the thread's Win32 last-error value as well.
TEST(LastError, IsTheSystemsRightAfterItIsSet) {
    PlatformSetLastError(FM_ERROR_OPEN_FAILED);
    // Read straight after the set, because other system calls in between may overwrite the value.
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(FM_ERROR_OPEN_FAILED));
    PlatformSetLastError(FM_ERROR_SUCCESS);
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
}
#endif

}  // namespace
