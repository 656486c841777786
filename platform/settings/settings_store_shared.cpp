#include "platform/settings/settings_store.h"

namespace platform {

const char* ToString(SettingsError error)
{
    switch (error) {
    case SettingsError::None:
        return "no error";
    case SettingsError::ReadFailed:
        return "the stored settings could not be read";
    case SettingsError::WriteFailed:
        return "the setting could not be stored";
    }
    return "settings error";
}

}  // namespace platform
