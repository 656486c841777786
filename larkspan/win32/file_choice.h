#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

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
    /// Name buffers as long as the longest path Windows takes (32,767 characters and the terminating zero):
    /// the open one starts empty, the save one with ".qvconf".
    std::vector<wchar_t> m_uploadPath;
    std::vector<wchar_t> m_downloadPath;
};

}  // namespace larkspan::win32
