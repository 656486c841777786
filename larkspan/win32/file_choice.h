#pragma once

#include <windows.h>

#include <array>
#include <optional>
#include <string>

namespace larkspan::win32 {

/// The open and save dialogs of the main window; each keeps the path chosen last in its name buffer.
class FileChoice {
public:
    FileChoice();

    /// The open dialog for an upload; nothing when cancelled.
    std::optional<std::u16string> chooseUpload(HWND owner);
    /// The save dialog for a download, asking before it overwrites; nothing when cancelled.
    std::optional<std::u16string> chooseDownload(HWND owner);

private:
    /// Name buffers of 260 characters: the open one starts empty, the save one with ".qvconf".
    std::array<wchar_t, MAX_PATH> m_uploadPath{};
    std::array<wchar_t, MAX_PATH> m_downloadPath{};
};

}  // namespace larkspan::win32
