#pragma once

#include <windows.h>

#include <functional>
#include <mutex>
#include <type_traits>
#include <utility>

namespace corlette::win32 {

/// Runs a function on a window's thread and makes the calling thread wait for it: the call goes to the
/// window as a sent message (kCallMessage, the function's address in lParam), which the window hands to
/// Serve. A call on the window's own thread runs directly. Once closed, calls from other threads return
/// their fallback at once, so a worker never waits for a dialog that is going away.
class WindowThreadCaller {
public:
    static constexpr UINT kCallMessage = WM_APP + 1;

    WindowThreadCaller() : m_threadId(GetCurrentThreadId()) {}
    WindowThreadCaller(const WindowThreadCaller&) = delete;
    WindowThreadCaller& operator=(const WindowThreadCaller&) = delete;

    void SetWindow(HWND window) { m_window = window; }
    bool OnWindowThread() const { return GetCurrentThreadId() == m_threadId; }

    template <typename F, typename R = std::invoke_result_t<F&>>
    R Call(F fn, std::type_identity_t<R> fallback)
    {
        if (OnWindowThread()) {
            return fn();
        }
        {
            std::lock_guard lock(m_mutex);
            if (m_closed || m_window == nullptr) {
                return fallback;
            }
            ++m_callsInFlight;
        }
        R result = fallback;
        std::function<void()> job = [&result, &fn] { result = fn(); };
        SendMessageW(m_window, kCallMessage, 0, reinterpret_cast<LPARAM>(&job));
        std::lock_guard lock(m_mutex);
        --m_callsInFlight;
        return result;
    }

    template <typename F>
    void CallVoid(F fn)
    {
        Call(
            [&fn] {
                fn();
                return true;
            },
            false);
    }

    /// On the window's thread, for kCallMessage: runs the call unless the caller is closed.
    void Serve(LPARAM call);

    /// On the window's thread: closes the caller and serves every call already on its way (each returns its
    /// fallback), so that no worker is left waiting inside SendMessageW while this thread joins it.
    void Close();
    bool IsClosed() const;

private:
    DWORD m_threadId;
    HWND m_window = nullptr;
    mutable std::mutex m_mutex;
    bool m_closed = false;
    int m_callsInFlight = 0;
};

}  // namespace corlette::win32
