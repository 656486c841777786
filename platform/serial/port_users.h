#pragma once

#include <condition_variable>
#include <mutex>

namespace platform {

/// The reads and writes in flight on one serial port, so that Close can wake them and wait until they have
/// left before it frees what they use. It shares the mutex that guards the port's other state.
class PortUsers {
public:
    explicit PortUsers(std::mutex& mutex) : m_mutex(mutex) {}

    /// Registers one reader or writer; false when the port is closed (`open` false) or closing.
    /// Call with the mutex held.
    bool Enter(bool open)
    {
        if (!open || m_closing) {
            return false;
        }
        ++m_users;
        return true;
    }

    void Leave()
    {
        std::lock_guard lock(m_mutex);
        if (--m_users == 0) {
            m_changed.notify_all();
        }
    }

    bool Closing() const { return m_closing; }  ///< call with the mutex held

    /// Close's part: `wake()` ends the waits of the users, then, once they have left, `release()` frees the
    /// port, both under the mutex. A second Close while the first waits returns once the first is done;
    /// closing a closed port (`isOpen()` false) does nothing.
    template <typename IsOpen, typename Wake, typename Release>
    void Close(IsOpen&& isOpen, Wake&& wake, Release&& release)
    {
        std::unique_lock lock(m_mutex);
        if (!isOpen() || m_closing) {
            m_changed.wait(lock, [&] { return !m_closing; });
            return;
        }
        m_closing = true;
        wake();
        // Every user is bounded by its own time-out and the wake-up ends it at once.
        m_changed.wait(lock, [&] { return m_users == 0; });
        release();
        m_closing = false;
        m_changed.notify_all();
    }

private:
    std::mutex& m_mutex;
    std::condition_variable m_changed;
    int m_users = 0;         // reads and writes in flight
    bool m_closing = false;  // Close is waiting for the users to leave
};

}  // namespace platform
