#include "corlette/engine/profile_settings.h"

#include <QSettings>

namespace corlette {

namespace {
const QString kOrganisation = QStringLiteral("Quorvane");
}

QSettingsProfile::QSettingsProfile(QString applicationName) : m_applicationName(std::move(applicationName)) {}

int QSettingsProfile::GetInt(const QString& name, int defaultValue)
{
    QSettings settings(kOrganisation, m_applicationName);
    bool ok = false;
    const int value = settings.value(name).toInt(&ok);
    return ok ? value : defaultValue;
}

bool QSettingsProfile::WriteInt(const QString& name, int value)
{
    QSettings settings(kOrganisation, m_applicationName);
    settings.setValue(name, value);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

QString QSettingsProfile::GetString(const QString& name, const QString& defaultValue)
{
    QSettings settings(kOrganisation, m_applicationName);
    return settings.value(name, defaultValue).toString();
}

bool QSettingsProfile::WriteString(const QString& name, const QString& value)
{
    QSettings settings(kOrganisation, m_applicationName);
    settings.setValue(name, value);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

}  // namespace corlette
