#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

namespace corlette {

/// Runs a function on the thread of a context object (the user-interface thread) and makes the calling
/// thread wait for its result, as a sent window message does. A call on the context's own thread runs
/// directly. Once closed, waiting callers are released and further calls from other threads return their
/// fallback at once, so a worker never waits for a dialog that is going away.
class GuiThreadCaller {
public:
    explicit GuiThreadCaller(QObject* context) : m_context(context) {}
    GuiThreadCaller(const GuiThreadCaller&) = delete;
    GuiThreadCaller& operator=(const GuiThreadCaller&) = delete;

    bool OnContextThread() const { return QThread::currentThread() == m_context->thread(); }

    /// `fn` must hold its arguments by value: a released caller no longer waits for it.
    template <typename F, typename R = std::invoke_result_t<F&>>
    R Call(F fn, std::type_identity_t<R> fallback)
    {
        if (OnContextThread()) {
            return fn();
        }
        auto call = std::make_shared<Pending<R>>();
        {
            std::lock_guard lock(m_mutex);
            if (m_closed) {
                return fallback;
            }
            m_pending.push_back(call);
        }
        QMetaObject::invokeMethod(
            m_context,
            [this, call, fn = std::move(fn)]() mutable {
                if (!IsAwaited(*call)) {
                    return;
                }
                R value = fn();
                std::lock_guard lock(m_mutex);
                if (!call->released) {
                    call->result = std::move(value);
                    call->done = true;
                }
                Forget(call.get());
                m_changed.notify_all();
            },
            Qt::QueuedConnection);
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return call->done || call->released; });
        return call->done ? std::move(call->result) : fallback;
    }

    template <typename F>
    void CallVoid(F fn)
    {
        Call(
            [fn = std::move(fn)]() mutable {
                fn();
                return true;
            },
            false);
    }

    /// Releases every waiting caller; later calls from other threads return their fallback.
    void Close()
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        for (const auto& call : m_pending) {
            call->released = true;
        }
        m_pending.clear();
        m_changed.notify_all();
    }

    bool IsClosed() const
    {
        std::lock_guard lock(m_mutex);
        return m_closed;
    }

    /// Calls posted to the context thread and not yet served.
    int PendingCalls() const
    {
        std::lock_guard lock(m_mutex);
        return static_cast<int>(m_pending.size());
    }

private:
    struct PendingBase {
        virtual ~PendingBase() = default;
        bool done = false;
        bool released = false;
    };
    template <typename R>
    struct Pending : PendingBase {
        R result{};
    };

    bool IsAwaited(const PendingBase& call)
    {
        std::lock_guard lock(m_mutex);
        return !call.released;
    }
    void Forget(const PendingBase* call)
    {
        m_pending.erase(std::remove_if(m_pending.begin(), m_pending.end(),
                                       [call](const auto& p) { return p.get() == call; }),
                        m_pending.end());
    }

    QObject* m_context;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_closed = false;
    std::vector<std::shared_ptr<PendingBase>> m_pending;
};

}  // namespace corlette
