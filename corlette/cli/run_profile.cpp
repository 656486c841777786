#include "corlette/cli/run_profile.h"

namespace corlette::cli {

int RunProfile::GetInt(const std::u16string& name, int defaultValue)
{
    bool ok = false;
    const int value = QString::fromStdU16String(GetString(name, std::u16string())).toInt(&ok);
    return ok ? value : defaultValue;
}

bool RunProfile::WriteInt(const std::u16string& name, int value)
{
    return WriteString(name, QString::number(value).toStdU16String());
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
