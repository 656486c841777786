#include "larkspan/win32/file_choice.h"

#include <commdlg.h>

#include <cwchar>

namespace larkspan::win32 {

namespace {

constexpr std::size_t kPathBufferLength = 32768;  // the longest path Windows' wide calls take, and its zero

// pairs of description and pattern, ended by an empty pair
constexpr wchar_t kUploadFilter[] =
    L"All Files (*.*)\0*.*\0QV Spic32 Files (*.spic32)\0*.spic32\0QV Bin Files (*.bin)\0*.bin\0";
constexpr wchar_t kDownloadFilter[] = L"QV Config Files (*.qvconf)\0*.qvconf\0All Files (*.*)\0*.*\0";

std::optional<std::u16string> run(HWND owner, wchar_t* buffer, DWORD size, const wchar_t* filter, DWORD flags,
                                  bool save)
{
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter;
    // Filter pairs count from 1, so this selects the first.
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = buffer;
    // The size is in characters, not bytes. A path too long for the buffer fails the call and ends
    // as nullopt, just like Cancel.
    dialog.nMaxFile = size;
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | flags;
    dialog.lpstrDefExt = L"txt";
    const BOOL chosen = save ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog);
    if (!chosen) {
        return std::nullopt;
    }
    // wchar_t is 16 bits wide on Windows, so the units are copied unchanged, and the search for
    // the terminator stays within the buffer.
    const size_t length = wcsnlen(buffer, size);
    return std::u16string(reinterpret_cast<const char16_t*>(buffer), length);
}

}  // namespace

FileChoice::FileChoice() : m_uploadPath(kPathBufferLength, L'\0'), m_downloadPath(kPathBufferLength, L'\0')
{
    wcsncpy(m_downloadPath.data(), L".qvconf", m_downloadPath.size() - 1);
}

std::optional<std::u16string> FileChoice::chooseUpload(HWND owner)
{
    return run(owner, m_uploadPath.data(), static_cast<DWORD>(m_uploadPath.size()), kUploadFilter,
               OFN_FILEMUSTEXIST, false);
}

std::optional<std::u16string> FileChoice::chooseDownload(HWND owner)
{
    return run(owner, m_downloadPath.data(), static_cast<DWORD>(m_downloadPath.size()), kDownloadFilter,
               OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT, true);
}

}  // namespace larkspan::win32
