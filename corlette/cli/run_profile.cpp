#include "corlette/cli/run_profile.h"

#include <optional>

#include "corlette/cli/text_parsing.h"
#include "platform/text/text.h"

namespace corlette::cli {

int RunProfile::GetInt(const std::u16string& name, int defaultValue)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_values.find(name);
    if (it == m_values.end()) {
        return defaultValue;
    }
    // Text that does not parse as a whole number gives the default, just as a missing name does.
    return platform::WholeNumber(Trimmed(it->second)).value_or(defaultValue);
}

bool RunProfile::WriteInt(const std::u16string& name, int value)
{
    std::lock_guard lock(m_mutex);
    m_values[name] = platform::NumberText(static_cast<long long>(value));
    return true;
}

std::u16string RunProfile::GetString(const std::u16string& name, const std::u16string& defaultValue)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_values.find(name);
    return it == m_values.end() ? defaultValue : it->second;
}

bool RunProfile::WriteString(const std::u16string& name, const std::u16string& value)
{
    std::lock_guard lock(m_mutex);
    m_values[name] = value;
    return true;
}

}  // namespace corlette::cli
