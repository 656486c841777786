#pragma once

#include <map>
#include <mutex>
#include <string>

#include "corlette/engine/profile_settings.h"

namespace corlette::cli {

/// Profile values kept for one run only: a command-line run never changes the choices the dialog stores.
class RunProfile : public ProfileSettings {
public:
    int GetInt(const QString& name, int defaultValue) override;
    bool WriteInt(const QString& name, int value) override;
    QString GetString(const QString& name, const QString& defaultValue) override;
    bool WriteString(const QString& name, const QString& value) override;

private:
    std::mutex m_mutex;
    std::map<std::u16string, std::u16string> m_values;
};

}  // namespace corlette::cli
