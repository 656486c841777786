#pragma once

#include <QString>

#include <mutex>

namespace corlette {

/// A text that one thread writes while another reads it (device reply, chosen paths).
class SharedText {
public:
    explicit SharedText(QString initial = {}) : m_value(std::move(initial)) {}
    SharedText(const SharedText&) = delete;
    SharedText& operator=(const SharedText&) = delete;

    QString Get() const
    {
        std::lock_guard lock(m_mutex);
        return m_value;
    }
    void Set(const QString& value)
    {
        std::lock_guard lock(m_mutex);
        m_value = value;
    }
    bool IsEmpty() const
    {
        std::lock_guard lock(m_mutex);
        return m_value.isEmpty();
    }

private:
    mutable std::mutex m_mutex;
    QString m_value;
};

}  // namespace corlette
