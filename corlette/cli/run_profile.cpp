#include "corlette/cli/run_profile.h"

#include <optional>

#include "corlette/cli/text_parsing.h"
#include "platform/text.h"

namespace corlette::cli {

int RunProfile::GetInt(const QString& name, int defaultValue)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_values.find(name.toStdU16String());
    if (it == m_values.end()) {
        return defaultValue;
    }
    return WholeNumber(Trimmed(it->second)).value_or(defaultValue);
}

bool RunProfile::WriteInt(const QString& name, int value)
{
    std::lock_guard lock(m_mutex);
    m_values[name.toStdU16String()] = platform::NumberText(static_cast<long long>(value));
    return true;
}

QString RunProfile::GetString(const QString& name, const QString& defaultValue)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_values.find(name.toStdU16String());
    return it == m_values.end() ? defaultValue : QString::fromStdU16String(it->second);
}

bool RunProfile::WriteString(const QString& name, const QString& value)
{
    std::lock_guard lock(m_mutex);
    m_values[name.toStdU16String()] = value.toStdU16String();
    return true;
}

}  // namespace corlette::cli
