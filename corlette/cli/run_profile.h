#pragma once

#include <map>
#include <mutex>
#include <string>

#include "corlette/engine/profile_settings.h"

namespace corlette::cli {

/// Profile values kept for one run only: a command-line run never changes the choices the dialog stores.
class RunProfile : public ProfileSettings {
public:
    int GetInt(const std::u16string& name, int defaultValue) override;
    bool WriteInt(const std::u16string& name, int value) override;
    std::u16string GetString(const std::u16string& name, const std::u16string& defaultValue) override;
    bool WriteString(const std::u16string& name, const std::u16string& value) override;

private:
    std::mutex m_mutex;
    std::map<std::u16string, std::u16string> m_values;
};

}  // namespace corlette::cli
