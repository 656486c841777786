/*
 * Reads, replaces and overwrites whole files through the wide-character Windows calls, with paths
 * passed through SystemPath first. Folders and devices are turned away by name and attributes
 * before anything is opened. An AtomicFileWriter carries its state in m_backend: Open creates the
 * temporary file, Write fills it and remembers the first failure, and Commit flushes, closes and
 * renames it. Discard cleans up whenever that sequence does not reach its end.
 */
#include <windows.h>

#include <atomic>
#include <vector>

#include "platform/files/files.h"
#include "platform/files/leftover_files.h"
#include "platform/files/windows_path.h"
#include "platform/text/windows_text.h"

namespace platform {

namespace {

using win32::SystemPath;

FileError ErrorOf(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
        return FileError::NotFound;
    case ERROR_ACCESS_DENIED:
    // A file held by another program counts as denied too, so RewriteFile reacts to it as it does
    // to missing rights.
    case ERROR_SHARING_VIOLATION:
    case ERROR_WRITE_PROTECT:
        return FileError::AccessDenied;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return FileError::WriteFailed;
    default:
        return FileError::Other;
    }
}

/// Owns one file handle; closes it on every way out.
class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(HANDLE handle) : m_handle(handle) {}
    ~UniqueHandle() { Reset(); }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    HANDLE Get() const { return m_handle; }
    bool Valid() const { return m_handle != INVALID_HANDLE_VALUE; }
    bool Close()
    {
        // An empty owner closes with success. The handle is forgotten even when CloseHandle fails,
        // so the destructor does not close it a second time.
        const bool ok = !Valid() || CloseHandle(m_handle) != 0;
        m_handle = INVALID_HANDLE_VALUE;
        return ok;
    }
    void Reset(HANDLE handle = INVALID_HANDLE_VALUE)
    {
        Close();
        m_handle = handle;
    }

private:
    HANDLE m_handle = INVALID_HANDLE_VALUE;
};

wchar_t Upper(wchar_t c)
{
    // Only ASCII letters change, which is enough for the device names and independent of the
    // locale.
    return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}

/// Names Windows gives to devices in every folder (CON, NUL, COM1, LPT1, ...; "nul.txt" too), and paths into
/// the device namespace ("\\.\COM5").
bool IsDeviceName(const std::wstring& path)
{
    // rfind with position 0 can match only at the start, so these are prefix tests.
    if (path.rfind(L"\\\\.\\", 0) == 0 || path.rfind(L"//./", 0) == 0 || path.rfind(L"\\\\?\\GLOBALROOT", 0) == 0) {
        return true;
    }
    const auto separator = path.find_last_of(L"/\\:");
    std::wstring name = path.substr(separator == std::wstring::npos ? 0 : separator + 1);
    // The name ends at its first dot, then loses trailing blanks: "C:\logs\nul .txt" becomes "nul
    // .txt", "nul ", "nul" and at last "NUL". Without a dot, find gives npos and the whole name
    // stays.
    name = name.substr(0, name.find(L'.'));
    while (!name.empty() && name.back() == L' ') {
        name.pop_back();
    }
    for (wchar_t& c : name) {
        c = Upper(c);
    }
    if (name == L"CON" || name == L"PRN" || name == L"AUX" || name == L"NUL" || name == L"CONIN$" ||
        name == L"CONOUT$") {
        return true;
    }
    // COM1 to COM9 and LPT1 to LPT9 match; COM0 and COM10 do not.
    return name.size() == 4 && (name.rfind(L"COM", 0) == 0 || name.rfind(L"LPT", 0) == 0) && name[3] >= L'1' &&
           name[3] <= L'9';
}

/// A folder, a device (COM1, NUL) or anything else that is no plain file: decided from the name and its
/// attributes alone, without opening it.
FileError CheckRegularWide(const std::wstring& path)
{
    if (IsDeviceName(path)) {
        return FileError::NotARegularFile;
    }
    WIN32_FILE_ATTRIBUTE_DATA info{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &info)) {
        return ErrorOf(GetLastError());
    }
    if ((info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
        return FileError::NotARegularFile;
    }
    return FileError::None;
}

// Shared by all writers of the process, so that two threads writing beside the same target get
// different names.
std::atomic<unsigned> g_temporaryCounter{0};

}  // namespace

FileError CheckRegularFile(const std::string& path)
{
    return CheckRegularWide(SystemPath(path));
}

FileContents ReadWholeFile(const std::string& path, std::size_t maxBytes)
{
    FileContents contents;
    const std::wstring wide = SystemPath(path);
    if (const FileError error = CheckRegularWide(wide); error != FileError::None) {
        contents.error = error;
        return contents;
    }
    // A file that another program is writing can still be read. Deletion is not shared, so the
    // file cannot be renamed or replaced until this handle closes.
    UniqueHandle file(CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) {
        contents.error = ErrorOf(GetLastError());
        return contents;
    }
    // Asked of the open handle, since the path may name something else by now than it did at the
    // check.
    if (GetFileType(file.Get()) != FILE_TYPE_DISK) {
        contents.error = FileError::NotARegularFile;
        return contents;
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.Get(), &size)) {
        contents.error = FileError::ReadFailed;
        return contents;
    }
    // Refuses early, before any memory is reserved; the loop checks again because the file may
    // grow.
    if (static_cast<unsigned long long>(size.QuadPart) > maxBytes) {
        contents.error = FileError::TooLarge;
        return contents;
    }
    contents.bytes.reserve(static_cast<std::size_t>(size.QuadPart));
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        DWORD count = 0;
        if (!ReadFile(file.Get(), buffer.data(), static_cast<DWORD>(buffer.size()), &count, nullptr)) {
            contents.bytes.clear();
            contents.error = FileError::ReadFailed;
            return contents;
        }
        // A successful read of no bytes is the end of the file.
        if (count == 0) {
            return contents;
        }
        // Checked before appending, so the kept bytes never pass the cap. With a cap of 100000, a
        // first block of 65536 fits, but 40000 more would make 105536: TooLarge.
        if (contents.bytes.size() + count > maxBytes) {
            contents.bytes.clear();
            contents.error = FileError::TooLarge;
            return contents;
        }
        contents.bytes.append(buffer.data(), count);
    }
}

FileError MakeFolders(const std::string& path)
{
    const std::wstring wide = SystemPath(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileError::None : FileError::NotARegularFile;
    }
    const auto separator = path.find_last_of("/\\");
    // Stops below a drive's root: "C:\a\b" first makes "C:\a", whose own separator follows the
    // colon, so "C:" is never tried as a folder.
    if (separator != std::string::npos && separator > 0 && path[separator - 1] != ':') {
        if (const FileError error = MakeFolders(path.substr(0, separator)); error != FileError::None) {
            return error;
        }
    }
    // Another program may have made the folder since the look above; that counts as success.
    if (!CreateDirectoryW(wide.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        return ErrorOf(GetLastError());
    }
    return FileError::None;
}

// m_backend holds one only from a successful Open until Commit or Discard. Both temporary fields
// name the same file; the UTF-8 form serves TemporaryPath and the search for leftovers.
struct AtomicFileWriter::Backend {
    std::wstring target;
    std::wstring temporary;
    std::string temporaryUtf8;
    UniqueHandle file;
    FileError failure = FileError::None;
};

AtomicFileWriter::AtomicFileWriter() = default;

AtomicFileWriter::~AtomicFileWriter()
{
    Discard();
}

FileError AtomicFileWriter::Open(const std::string& targetPath)
{
    // Drops an unfinished earlier write, so one writer can be opened again.
    Discard();
    auto backend = std::make_unique<Backend>();
    backend->target = SystemPath(targetPath);
    // a missing target is fine; one that is there must be a plain file
    if (CheckRegularWide(backend->target) == FileError::NotARegularFile) {
        return FileError::NotARegularFile;
    }
    // a name of our own beside the target: same folder, so the rename stays on one volume
    for (int attempt = 0; attempt < 100; ++attempt) {
        // For "a.txt" in process 4120 with the counter at 7 this gives "a.txt.tmp-4120-7".
        const std::string suffix = ".tmp-" + std::to_string(GetCurrentProcessId()) + "-" +
                                   std::to_string(g_temporaryCounter.fetch_add(1));
        backend->temporaryUtf8 = targetPath + suffix;
        backend->temporary = SystemPath(backend->temporaryUtf8);
        // CREATE_NEW refuses a name already in use instead of overwriting it. The handle held
        // before is invalid here, so Reset closes nothing and GetLastError below still tells of
        // CreateFileW.
        backend->file.Reset(CreateFileW(backend->temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
        if (backend->file.Valid()) {
            m_backend = std::move(backend);
            return FileError::None;
        }
        // Only a taken name is worth another try with the next number.
        if (GetLastError() != ERROR_FILE_EXISTS) {
            return ErrorOf(GetLastError());
        }
    }
    return FileError::Other;
}

FileError AtomicFileWriter::Write(std::string_view bytes)
{
    if (!m_backend || !m_backend->file.Valid()) {
        return FileError::Other;
    }
    while (m_backend->failure == FileError::None && !bytes.empty()) {
        // WriteFile takes a 32-bit length, so large contents go out in pieces of at most 256 MiB:
        // 600 MiB as 256, 256 and 88.
        const DWORD chunk = bytes.size() > 0x10000000 ? 0x10000000 : static_cast<DWORD>(bytes.size());
        DWORD count = 0;
        // A write of no bytes counts as a failure; otherwise the loop would never end.
        if (!WriteFile(m_backend->file.Get(), bytes.data(), chunk, &count, nullptr) || count == 0) {
            m_backend->failure = FileError::WriteFailed;
            break;
        }
        bytes.remove_prefix(count);
    }
    return m_backend->failure;
}

FileError AtomicFileWriter::Commit()
{
    if (!m_backend || !m_backend->file.Valid()) {
        return FileError::Other;
    }
    FileError result = m_backend->failure;
    // Flushed before the rename, so that the target's name does not pass to contents that are not
    // yet on the disk.
    if (result == FileError::None && !FlushFileBuffers(m_backend->file.Get())) {
        result = FileError::WriteFailed;
    }
    // Close stands first in the condition so that it runs after an earlier failure too. The rename
    // needs it: the file was opened without sharing.
    if (!m_backend->file.Close() && result == FileError::None) {
        result = FileError::WriteFailed;
    }
    if (result == FileError::None &&
        !MoveFileExW(m_backend->temporary.c_str(), m_backend->target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        result = FileError::RenameFailed;
    }
    if (result != FileError::None) {
        Discard();
        return result;
    }
    // the target's path is the temporary one without its suffix
    RemoveLeftoverTemporaries(m_backend->temporaryUtf8.substr(0, m_backend->temporaryUtf8.rfind(".tmp-")));
    // The temporary name is gone after the rename; with the backend dropped, the destructor finds
    // nothing to delete.
    m_backend.reset();
    return FileError::None;
}

void AtomicFileWriter::Discard()
{
    if (!m_backend) {
        return;
    }
    // Must come before DeleteFileW, which an open handle without sharing would block.
    m_backend->file.Reset();
    if (!m_backend->temporary.empty()) {
        DeleteFileW(m_backend->temporary.c_str());
    }
    m_backend.reset();
}

FileError OverwriteFileInPlace(const std::string& path, std::string_view bytes)
{
    const std::wstring wide = SystemPath(path);
    if (const FileError error = CheckRegularWide(wide); error != FileError::None) {
        return error;
    }
    // TRUNCATE_EXISTING: the file must be there; none is ever created in this way
    UniqueHandle file(CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) {
        return ErrorOf(GetLastError());
    }
    // The old contents are gone since the open, so a failure from here on leaves the file
    // incomplete.
    while (!bytes.empty()) {
        const DWORD chunk = bytes.size() > 0x10000000 ? 0x10000000 : static_cast<DWORD>(bytes.size());
        DWORD count = 0;
        if (!WriteFile(file.Get(), bytes.data(), chunk, &count, nullptr) || count == 0) {
            return FileError::WriteFailed;
        }
        bytes.remove_prefix(count);
    }
    if (!FlushFileBuffers(file.Get())) {
        return FileError::WriteFailed;
    }
    // Closed by hand, because the destructor could not report a failure.
    return file.Close() ? FileError::None : FileError::WriteFailed;
}

std::string AtomicFileWriter::TemporaryPath() const
{
    return m_backend ? m_backend->temporaryUtf8 : std::string();
}

}  // namespace platform
