// Windows are real message-only windows and their messages real posted messages, so that a
// client may read them with its own message loop as well. A window belongs to the thread
// that created it: only that thread reads its messages. Timer messages are WM_TIMER thread
// messages whose lParam is a timer procedure, dispatched by DispatchMessageW.
#include <windows.h>

#include <deque>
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

// A timer message's procedure and context, in the form of a Win32 timer procedure.
struct TimerCall {
    void (*proc)(void *context);
    void *context;
};

VOID CALLBACK timerTrampoline(HWND, UINT, UINT_PTR call, DWORD) {
    const auto *c = reinterpret_cast<const TimerCall *>(call);
    if (c != nullptr && c->proc != nullptr) c->proc(c->context);
}

MSG timerMsg(const PlatformThreadMessage &message, TimerCall *call) {
    MSG msg{};
    msg.message = message.message;
    msg.wParam = reinterpret_cast<WPARAM>(call);
    msg.lParam = reinterpret_cast<LPARAM>(&timerTrampoline);
    return msg;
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

bool postTimerMessage(uint32_t thread, void (*proc)(void *context), void *context) {
    auto *call = new (std::nothrow) TimerCall{proc, context};
    if (call == nullptr) return false;
    const LastErrorKeeper keeper;
    if (::PostThreadMessageW(thread, WM_TIMER, reinterpret_cast<WPARAM>(call),
                             reinterpret_cast<LPARAM>(&timerTrampoline)) != FALSE)
        return true;
    delete call;
    return false;
}

bool peekRemoveTimerMessage(PlatformThreadMessage *out) {
    const LastErrorKeeper keeper;
    MSG msg;
    // hWnd -1: the thread's own messages only, not those of its windows.
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the documented value of the argument
    if (!::PeekMessageW(&msg, reinterpret_cast<HWND>(-1), WM_TIMER, WM_TIMER, PM_REMOVE))
        return false;
    if (msg.lParam != reinterpret_cast<LPARAM>(&timerTrampoline) || msg.wParam == 0) {
        *out = PlatformThreadMessage{msg.message, nullptr, nullptr};
        return true;
    }
    auto *call = reinterpret_cast<TimerCall *>(msg.wParam);
    *out = PlatformThreadMessage{msg.message, call->proc, call->context};
    delete call;
    return true;
}

void translateMessage(const PlatformThreadMessage &message) {
    TimerCall call{message.proc, message.context};
    const MSG msg = timerMsg(message, &call);
    const LastErrorKeeper keeper;
    ::TranslateMessage(&msg);
}

void dispatchMessage(const PlatformThreadMessage &message) {
    if (message.message != PLATFORM_WM_TIMER || message.proc == nullptr) return;
    TimerCall call{message.proc, message.context};
    const MSG msg = timerMsg(message, &call);
    const LastErrorKeeper keeper;
    ::DispatchMessageW(&msg);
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
