#include <windows.h>

#include <string>

#include "platform/settings/user_folders.h"
#include "platform/text/windows_text.h"

namespace platform {

std::string UserSettingsFolder()
{
    // %APPDATA% as the logon sets it: the roaming profile's folder, wherever a policy has redirected it
    std::wstring folder(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetEnvironmentVariableW(L"APPDATA", folder.data(), static_cast<DWORD>(folder.size()));
        if (length == 0) {
            return {};
        }
        if (length < folder.size()) {
            folder.resize(length);
            break;
        }
        folder.resize(length);  // the size it needs, its terminating zero included
    }
    return win32::Narrow(folder);
}

}  // namespace platform
