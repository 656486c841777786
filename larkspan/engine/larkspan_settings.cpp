#include "larkspan/engine/larkspan_settings.h"

#include <cctype>
#include <climits>

#include "platform/files/files.h"
#include "platform/files/file_access.h"
#include "platform/files/readable_file.h"
#include "platform/process/secret_memory.h"
#include "platform/text/text.h"

namespace larkspan {

namespace {

std::string utf8Path(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string pathText(const std::filesystem::path& path)
{
    return utf8Path(path);
}

/// The file's bytes as the program's own text (UTF-8): a file that is valid UTF-8 with non-ASCII bytes was
/// written by an earlier build of ours; everything else is the code page the Windows tool writes.
std::string settingsTextFromFile(const std::string& bytes)
{
    if (isAscii(bytes) || isWellFormedUtf8(bytes)) {
        return bytes;
    }
    return platform::Utf16ToUtf8(platform::Windows1252ToUtf16(bytes));
}

}  // namespace

bool isAscii(std::string_view bytes)
{
    for (const char byte : bytes) {
        if (static_cast<unsigned char>(byte) > 0x7F) {
            return false;
        }
    }
    return true;
}

bool isWellFormedUtf8(std::string_view bytes)
{
    // the conversion marks every byte it cannot take, so only a well-formed text comes back unchanged; a
    // byte order mark at the start is taken and dropped
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    const std::string_view body =
        bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark ? bytes.substr(kByteOrderMark.size()) : bytes;
    return platform::Utf16ToUtf8(platform::Utf8ToUtf16(bytes)) == body;
}

std::string toWindows1252Lossy(std::string_view utf8)
{
    // this also carries the password to the wire: the copy on the way is wiped
    std::u16string text = platform::Utf8ToUtf16(utf8);
    const platform::WipedOnExit wipeText(text);
    std::string bytes;
    bytes.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // a character outside the basic plane is two halves of a pair; it stands as one "?"
        const bool pair = text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() &&
                          text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
        const platform::Windows1252Result one =
            platform::Utf16ToWindows1252(std::u16string_view(text).substr(i, pair ? 2 : 1));
        bytes += one.Ok() ? one.bytes : std::string("?");
        i += pair ? 1 : 0;
    }
    return bytes;
}

std::string cutToLimit(std::string_view value, size_t limit)
{
    // a character is one byte in the file and on the wire; here it is a UTF-8 sequence, never cut in half
    size_t characters = 0;
    for (size_t i = 0; i < value.size(); ++i) {
        if ((static_cast<unsigned char>(value[i]) & 0xC0) != 0x80 && characters++ == limit) {
            return std::string(value.substr(0, i));
        }
    }
    return std::string(value);
}

int portNumberFromText(std::string_view portText)
{
    size_t i = 0;
    while (i < portText.size() && std::isspace(static_cast<unsigned char>(portText[i])) != 0) {
        ++i;
    }
    long long value = 0;
    for (; i < portText.size() && std::isdigit(static_cast<unsigned char>(portText[i])) != 0; ++i) {
        value = value * 10 + (portText[i] - '0');
        if (value > INT_MAX) {
            return INT_MAX;
        }
    }
    return static_cast<int>(value);
}

std::optional<std::string> readSettingValue(std::string_view fileText, std::string_view key)
{
    if (key.empty()) {
        return std::nullopt;
    }
    const size_t at = fileText.find(key);
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    const size_t begin = at + key.size();
    const size_t end = fileText.find("\r\n", begin);
    return std::string(
        fileText.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin));
}

std::vector<std::string> settingsLines(const LarkspanSettings& settings)
{
    return {
        "LANG:" + settings.lang + "\r\n",       "IP_ADDR:" + settings.host + "\r\n",
        "PORT:" + settings.portText + "\r\n",   "LOGIN:" + settings.login + "\r\n",
        "INIPATH:" + settings.iniPath + "\r\n", "DATAPATH:" + settings.dataPath + "\r\n",
    };
}

namespace {

/// Reads the values of the settings file at `path` over those in `settings`. The file's error, or None with
/// its size (0: nothing to read).
struct FileRead {
    platform::FileError error = platform::FileError::None;
    long long size = 0;
};

FileRead readSettingsFile(const std::string& path, LarkspanSettings& settings)
{
    // A FIFO or a device in the file's place must not hold the start; such a file is not read. The file
    // holds six short lines; of a larger one only the first part is read.
    platform::FileStart start = platform::ReadFileStart(path, kSettingsReadLimit);
    if (start.error != platform::FileError::None || start.size == 0) {
        return {start.error, start.error == platform::FileError::None ? start.size : 0};
    }
    const bool cut = static_cast<unsigned long long>(start.size) > kSettingsReadLimit;
    std::string& bytes = start.bytes;
    // the file is read as one text: it ends at its first zero byte
    if (const size_t zero = bytes.find('\0'); zero != std::string::npos) {
        bytes.resize(zero);
    }
    // a value that the bound cuts in half is no value: only whole lines of the first part count
    if (cut) {
        const size_t lineEnd = bytes.rfind("\r\n");
        bytes.resize(lineEnd == std::string::npos ? 0 : lineEnd + 2);
    }
    const std::string text = settingsTextFromFile(bytes);

    struct Entry {
        const char* key;
        std::string* value;
        size_t limit;
    };
    const Entry entries[] = {
        {"LANG:", &settings.lang, kLangLimit},         {"IP_ADDR:", &settings.host, kHostLimit},
        {"PORT:", &settings.portText, kPortFileLimit}, {"LOGIN:", &settings.login, kLoginLimit},
        {"INIPATH:", &settings.iniPath, kPathLimit},   {"DATAPATH:", &settings.dataPath, kPathLimit},
    };
    for (const Entry& entry : entries) {
        if (std::optional<std::string> value = readSettingValue(text, entry.key)) {
            *entry.value = cutToLimit(*value, entry.limit);
        }
    }
    return {platform::FileError::None, start.size};
}

/// The six lines in the file's code page, and the lines as the program holds them.
struct FileLines {
    std::vector<std::string> lines;
    std::string bytes;
};

FileLines fileLines(const LarkspanSettings& settings)
{
    FileLines file;
    for (const std::string& line : settingsLines(settings)) {
        file.lines.push_back(toWindows1252Lossy(line));
        file.bytes += file.lines.back();
    }
    return file;
}

}  // namespace

LarkspanSettings loadSettings(const SettingsLocation& location, std::ostream& diag, SettingsAccess access)
{
    LarkspanSettings settings;
    settings.iniPath = cutToLimit(pathText(location.startDir), kPathLimit);
    settings.dataPath = settings.iniPath;
    settings.startDir = location.startDir;
    settings.settingsPath = location.settingsFile;
    settings.readOnly = access == SettingsAccess::ReadOnly;
    const bool preset = !location.presetFile.empty();
    if (preset) {
        readSettingsFile(utf8Path(location.presetFile), settings);
    }

    const std::string path = utf8Path(settings.settingsPath);
    const FileRead read = readSettingsFile(path, settings);
    if (settings.readOnly) {
        settings.writable = false;
        return settings;
    }
    if (read.error == platform::FileError::NotFound && preset) {
        // the preset stands until the user changes a setting: the user's file is written only then
        const std::string folder = utf8Path(settings.settingsPath.parent_path());
        settings.writable = platform::FolderTakesNewFile(folder) == platform::Access::Allowed;
        return settings;
    }
    if (read.error != platform::FileError::None && read.error != platform::FileError::NotFound) {
        // a file that could not be read is never written over
        settings.writable = false;
        return settings;
    }
    // the user's real right decides; a file this user may not write is still read, and never written
    settings.writable =
        read.error == platform::FileError::NotFound || platform::MayWrite(path) == platform::Access::Allowed;
    if (read.size == 0 && settings.writable) {
        // an empty or missing file gets the values in force, the defaults unless a preset gave others
        const FileLines file = fileLines(settings);
        settings.writable = platform::RewriteFile(path, file.bytes) == platform::FileError::None;
        if (settings.writable) {
            diag << settingsLines(settings).back();
        }
    }
    return settings;
}

LarkspanSettings loadSettings(const std::filesystem::path& startDir, std::ostream& diag, SettingsAccess access)
{
    return loadSettings(SettingsLocation{startDir, {}, startDir / kSettingsFileName}, diag, access);
}

bool writeSettings(const LarkspanSettings& settings, std::ostream& diag)
{
    if (settings.readOnly || !settings.writable) {
        return false;
    }
    const FileLines file = fileLines(settings);
    // The old file stays until the new one is complete. A start directory that takes no new file but whose
    // settings file may be written: the file is rewritten in place, as the settings of such a place were
    // always kept.
    if (platform::RewriteFile(utf8Path(settings.settingsPath), file.bytes) != platform::FileError::None) {
        return false;
    }
    for (const std::string& line : file.lines) {
        diag << line;
    }
    diag.flush();
    return true;
}

}  // namespace larkspan
