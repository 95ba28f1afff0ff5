// Windows are real message-only windows and their messages real posted messages, so that a
// client may read them with its own message loop as well. A window belongs to the thread
// that created it: only that thread reads its messages. The platform's timer messages are
// thread messages of a private number whose procedure the platform's dispatch calls itself;
// the system's own WM_TIMER messages of the thread and its windows are taken as timer
// messages too and go to DispatchMessageW.
#include <windows.h>

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <new>

#include "backend.hpp"
#include "dll_main.hpp"
#include "last_error_keeper.hpp"

namespace platform::backend {
namespace {

constexpr const wchar_t *kWindowClass = L"FmPlatformMessageWindow";

// Messages taken from the system queue to be counted, handed out before newer ones.
struct WindowState {
    std::mutex lock;
    std::deque<PlatformMessage> taken;  // guarded by lock
};

std::mutex classLock;
ATOM windowClass = 0;  // guarded by classLock

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return ::DefWindowProcW(window, message, wParam, lParam);
}

bool registerWindowClass() {
    std::lock_guard<std::mutex> guard(classLock);
    if (windowClass != 0) return true;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &windowProc;
    wc.hInstance = ownModule();
    wc.lpszClassName = kWindowClass;
    windowClass = ::RegisterClassExW(&wc);
    return windowClass != 0;
}

WindowState *stateOf(HWND window) {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the pointer set by createWindow, kept whole
    return reinterpret_cast<WindowState *>(::GetWindowLongPtrW(window, GWLP_USERDATA));
}

// Moves the window's posted messages from the thread's queue into its own; works on the
// window's thread only (elsewhere the system queue is not readable).
void takePosted(HWND window, WindowState &state) {
    MSG msg;
    while (::PeekMessageW(&msg, window, 0, 0, PM_REMOVE)) {
        std::lock_guard<std::mutex> guard(state.lock);
        state.taken.push_back(PlatformMessage{msg.message, static_cast<uintptr_t>(msg.wParam),
                                              static_cast<intptr_t>(msg.lParam)});
    }
}

bool popTaken(WindowState &state, PlatformMessage *out) {
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.taken.empty()) return false;
    *out = state.taken.front();
    state.taken.pop_front();
    return true;
}

// A posted timer message's procedure, kept here until its thread takes the message. The
// message carries only the record's number: when the system drops a thread's queue with the
// thread, the record is dropped here once the thread is seen to have ended.
struct TimerRecord {
    DWORD thread;
    void (*proc)(void *context);
    void *context;
};

struct HandleCloser {
    void operator()(HANDLE handle) const { ::CloseHandle(handle); }
};
using ThreadHandle = std::unique_ptr<void, HandleCloser>;

// A thread with records waiting for it: its handle signals once it has ended, and with it its
// queue and the messages in it.
struct WatchedThread {
    ThreadHandle handle;
    size_t records = 0;
};

struct TimerRecords {
    std::mutex lock;
    std::map<uint32_t, TimerRecord> bySerial;  // guarded by lock
    std::map<DWORD, WatchedThread> threads;    // guarded by lock: those of bySerial's records
    uint32_t nextSerial = 1;                   // guarded by lock; 0 is never used
};

TimerRecords &timerRecords() {
    static TimerRecords records;
    return records;
}

// The platform's own timer message: a private one, since DispatchMessageW calls a WM_TIMER's
// procedure only when SetTimer registered it, and SetTimer works on the calling thread's own
// queue only. 0 when the system has no message number left.
UINT timerMessage() {
    static const UINT message = ::RegisterWindowMessageW(L"FmPlatformTimerMessage");
    return message;
}

// Drops the records of threads that ended before they took their messages; lock held. The
// look at each handle does not wait.
void dropEndedThreads(TimerRecords &r) {
    for (auto it = r.threads.begin(); it != r.threads.end();) {
        if (::WaitForSingleObject(it->second.handle.get(), 0) != WAIT_OBJECT_0) {
            ++it;
            continue;
        }
        const DWORD ended = it->first;
        std::erase_if(r.bySerial,
                      [ended](const auto &entry) { return entry.second.thread == ended; });
        it = r.threads.erase(it);
    }
}

// Takes the record of a message posted to thread; false when there is none; lock held.
bool takeRecord(TimerRecords &r, uint32_t serial, DWORD thread, TimerRecord *out) {
    auto record = r.bySerial.find(serial);
    if (record == r.bySerial.end() || record->second.thread != thread) return false;
    *out = record->second;
    r.bySerial.erase(record);
    auto watched = r.threads.find(thread);
    if (watched != r.threads.end() && --watched->second.records == 0) r.threads.erase(watched);
    return true;
}

// The system's own timer message that the thread took last (a client's SetTimer on the thread
// or one of its windows): translating and dispatching it work on this copy, which stays until
// the thread takes its next timer message.
thread_local MSG takenSystemTimer{};

void dispatchSystemTimer(void *message) {
    const LastErrorKeeper keeper;
    ::DispatchMessageW(static_cast<const MSG *>(message));
}

}  // namespace

void unregisterWindowClass() {
    std::lock_guard<std::mutex> guard(classLock);
    if (windowClass != 0) ::UnregisterClassW(kWindowClass, ownModule());
    windowClass = 0;
}

bool postMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (window == nullptr) return false;
    const LastErrorKeeper keeper;
    return ::PostMessageW(static_cast<HWND>(window), message, wParam, lParam) != FALSE;
}

uint32_t currentThreadId() {
    // A thread gets its message queue with its first message call: make sure it has one, so
    // that timer messages can be posted to it.
    thread_local const bool hasQueue = [] {
        const LastErrorKeeper keeper;
        MSG msg;
        ::PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
        return true;
    }();
    static_cast<void>(hasQueue);
    return ::GetCurrentThreadId();
}

bool postTimerMessage(uint32_t thread, void (*proc)(void *context), void *context) try {
    const UINT message = timerMessage();
    if (message == 0) return false;
    const LastErrorKeeper keeper;
    TimerRecords &r = timerRecords();
    uint32_t serial = 0;
    {
        std::lock_guard<std::mutex> guard(r.lock);
        dropEndedThreads(r);
        auto watched = r.threads.find(thread);
        if (watched == r.threads.end()) {
            ThreadHandle handle(::OpenThread(SYNCHRONIZE, FALSE, thread));
            if (!handle) return false;  // no such thread
            watched = r.threads.emplace(thread, WatchedThread{std::move(handle)}).first;
        }
        serial = r.nextSerial++;
        if (r.nextSerial == 0) r.nextSerial = 1;
        r.bySerial[serial] = TimerRecord{thread, proc, context};
        ++watched->second.records;
    }
    if (::PostThreadMessageW(thread, message, serial, 0) != FALSE) return true;
    // A thread without a message queue, or one that has just ended.
    std::lock_guard<std::mutex> guard(r.lock);
    TimerRecord dropped{};
    takeRecord(r, serial, thread, &dropped);
    return false;
} catch (...) {
    return false;  // no memory for the record
}

bool peekRemoveTimerMessage(PlatformThreadMessage *out) {
    const LastErrorKeeper keeper;
    MSG msg;
    // The platform's own first, as the system hands out posted messages before its timer
    // messages. hWnd -1: the thread's own messages, not those of its windows.
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the documented value of the argument
    const auto threadOnly = reinterpret_cast<HWND>(-1);
    const UINT message = timerMessage();
    if (message != 0 && ::PeekMessageW(&msg, threadOnly, message, message, PM_REMOVE)) {
        TimerRecords &r = timerRecords();
        TimerRecord record{};
        std::lock_guard<std::mutex> guard(r.lock);
        // A message with no record of this thread's (posted by number from elsewhere) calls
        // nothing.
        if (!takeRecord(r, static_cast<uint32_t>(msg.wParam), ::GetCurrentThreadId(), &record))
            record = TimerRecord{};
        *out = PlatformThreadMessage{PLATFORM_WM_TIMER, record.proc, record.context};
        return true;
    }
    // hWnd NULL: the thread's messages and those of its windows.
    if (::PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) {
        takenSystemTimer = msg;
        *out = PlatformThreadMessage{PLATFORM_WM_TIMER, &dispatchSystemTimer, &takenSystemTimer};
        return true;
    }
    return false;
}

void translateMessage(const PlatformThreadMessage &message) {
    // The platform's own timer messages carry no keys; the system's go to TranslateMessage.
    if (message.proc != &dispatchSystemTimer || message.context == nullptr) return;
    const LastErrorKeeper keeper;
    ::TranslateMessage(static_cast<const MSG *>(message.context));
}

void dispatchMessage(const PlatformThreadMessage &message) {
    if (message.message == PLATFORM_WM_TIMER && message.proc != nullptr)
        message.proc(message.context);
}

uint32_t liveTimerRecords() {
    TimerRecords &r = timerRecords();
    std::lock_guard<std::mutex> guard(r.lock);
    dropEndedThreads(r);
    return static_cast<uint32_t>(r.bySerial.size());
}

WindowHandle createWindow() {
    const LastErrorKeeper keeper;
    if (!registerWindowClass()) return nullptr;
    auto *state = new (std::nothrow) WindowState();
    if (state == nullptr) return nullptr;
    HWND window = ::CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    ownModule(), nullptr);
    if (window == nullptr) {
        delete state;
        return nullptr;
    }
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
    return window;
}

bool getMessage(WindowHandle window, PlatformMessage *out, uint32_t timeoutMs) {
    if (window == nullptr || out == nullptr) return false;
    const LastErrorKeeper keeper;
    auto *hwnd = static_cast<HWND>(window);
    WindowState *state = stateOf(hwnd);
    if (state == nullptr) return false;
    const DWORD start = ::GetTickCount();
    for (;;) {
        if (popTaken(*state, out)) return true;
        MSG msg;
        if (::PeekMessageW(&msg, hwnd, 0, 0, PM_REMOVE)) {
            *out = PlatformMessage{msg.message, static_cast<uintptr_t>(msg.wParam),
                                   static_cast<intptr_t>(msg.lParam)};
            return true;
        }
        DWORD waitMs = INFINITE;
        if (timeoutMs != PLATFORM_INFINITE) {
            const DWORD spent = ::GetTickCount() - start;
            if (spent >= timeoutMs) return false;
            waitMs = timeoutMs - spent;
        }
        // Wakes for anything posted after the look above; other messages of the thread
        // (its timer messages) stay where they are.
        ::MsgWaitForMultipleObjectsEx(0, nullptr, waitMs, QS_POSTMESSAGE | QS_ALLPOSTMESSAGE, 0);
    }
}

uint32_t pendingMessages(WindowHandle window) {
    if (window == nullptr) return 0;
    const LastErrorKeeper keeper;
    auto *hwnd = static_cast<HWND>(window);
    WindowState *state = stateOf(hwnd);
    if (state == nullptr) return 0;
    takePosted(hwnd, *state);
    std::lock_guard<std::mutex> guard(state->lock);
    return static_cast<uint32_t>(state->taken.size());
}

void destroyWindow(WindowHandle window) {
    if (window == nullptr) return;
    const LastErrorKeeper keeper;
    auto *hwnd = static_cast<HWND>(window);
    WindowState *state = stateOf(hwnd);
    // The system drops the messages still queued for the window. Only the window's own thread
    // can destroy it; elsewhere the window and its state are left alone.
    if (::DestroyWindow(hwnd)) delete state;
}

}  // namespace platform::backend
