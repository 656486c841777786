#include "corlette/cli/run_profile.h"

namespace corlette::cli {

int RunProfile::GetInt(const QString& name, int defaultValue)
{
    bool ok = false;
    const int value = GetString(name, QString()).toInt(&ok);
    return ok ? value : defaultValue;
}

bool RunProfile::WriteInt(const QString& name, int value)
{
    return WriteString(name, QString::number(value));
}

QString RunProfile::GetString(const QString& name, const QString& defaultValue)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_values.find(name);
    return it == m_values.end() ? defaultValue : it->second;
}

bool RunProfile::WriteString(const QString& name, const QString& value)
{
    std::lock_guard lock(m_mutex);
    m_values[name] = value;
    return true;
}

}  // namespace corlette::cli
