#pragma once

#include <mutex>
#include <string>

namespace corlette {

/// A text that one thread writes while another reads it (device reply, chosen paths).
class SharedText {
public:
    explicit SharedText(std::u16string initial = {}) : m_value(std::move(initial)) {}
    SharedText(const SharedText&) = delete;
    SharedText& operator=(const SharedText&) = delete;

    std::u16string Get() const
    {
        std::lock_guard lock(m_mutex);
        return m_value;
    }
    void Set(const std::u16string& value)
    {
        std::lock_guard lock(m_mutex);
        m_value = value;
    }
    bool IsEmpty() const
    {
        std::lock_guard lock(m_mutex);
        return m_value.empty();
    }

private:
    mutable std::mutex m_mutex;
    std::u16string m_value;
};

}  // namespace corlette
