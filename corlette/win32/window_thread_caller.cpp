#include "corlette/win32/window_thread_caller.h"

namespace corlette::win32 {

void WindowThreadCaller::Serve(LPARAM call)
{
    if (IsClosed()) {
        return;
    }
    (*reinterpret_cast<std::function<void()>*>(call))();
}

void WindowThreadCaller::Close()
{
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
    }
    // A worker that passed the closed check is inside SendMessageW or about to enter it; its message is
    // served (as a no-op) whenever this thread looks at its sent messages.
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            if (m_callsInFlight == 0) {
                return;
            }
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_SENDMESSAGE);
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

bool WindowThreadCaller::IsClosed() const
{
    std::lock_guard lock(m_mutex);
    return m_closed;
}

}  // namespace corlette::win32
