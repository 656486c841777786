#pragma once

#include <QString>

namespace corlette {

/// The user's profile values (PrevDevice, PrevCOM, PrevLang): QSettings under the organisation "Quorvane" and
/// the application's name, values directly in the application's key.
class ProfileSettings {
public:
    virtual ~ProfileSettings() = default;
    virtual int GetInt(const QString& name, int defaultValue) = 0;
    virtual bool WriteInt(const QString& name, int value) = 0;
    virtual QString GetString(const QString& name, const QString& defaultValue) = 0;
    virtual bool WriteString(const QString& name, const QString& value) = 0;
};

/// ProfileSettings over QSettings. `applicationName` is the executable's name without extension.
class QSettingsProfile : public ProfileSettings {
public:
    explicit QSettingsProfile(QString applicationName);
    int GetInt(const QString& name, int defaultValue) override;
    bool WriteInt(const QString& name, int value) override;
    QString GetString(const QString& name, const QString& defaultValue) override;
    bool WriteString(const QString& name, const QString& value) override;

private:
    QString m_applicationName;
};

}  // namespace corlette
