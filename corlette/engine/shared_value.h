#pragma once

#include <mutex>
#include <utility>

namespace corlette {

/// A value that one thread replaces while others read copies of it (the device's identification, the last
/// transfer's outcome).
template <typename T>
class SharedValue {
public:
    SharedValue() = default;
    explicit SharedValue(T initial) : m_value(std::move(initial)) {}
    SharedValue(const SharedValue&) = delete;
    SharedValue& operator=(const SharedValue&) = delete;

    T Get() const
    {
        std::lock_guard lock(m_mutex);
        return m_value;
    }
    void Set(T value)
    {
        std::lock_guard lock(m_mutex);
        m_value = std::move(value);
    }
    /// Changes the value in place under the lock.
    template <typename Change>
    void Update(Change change)
    {
        std::lock_guard lock(m_mutex);
        change(m_value);
    }

private:
    mutable std::mutex m_mutex;
    T m_value{};
};

}  // namespace corlette
