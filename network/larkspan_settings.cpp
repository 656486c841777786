/*
 * Loads and saves the settings file, a text of KEY:value lines each ended by CRLF, and offers the
 * helpers that cut values to their limits and read port numbers. loadSettings starts from defaults
 * and replaces those that the file names, so a failure to open or read the file gives the
 * defaults. In writable mode it also creates a missing file and fills an empty one. The keys
 * written by settingsLines must match the table in loadSettings, or a saved value is not found
 * again.
 */
#include "network/larkspan_settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <new>

#include "platform/posix_io.h"

namespace larkspan {

namespace {

using platform::posix::RetryOnInterrupt;
using platform::posix::UniqueFd;

// write may take fewer bytes than offered, so the rest is offered again. A result of 0 counts as
// failure, since retrying it could loop forever.
bool writeAllToFd(int fd, std::string_view bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            RetryOnInterrupt([&] { return ::write(fd, bytes.data() + done, bytes.size() - done); });
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string pathText(const std::filesystem::path& path)
{
    return path.string();
}

}  // namespace

// The limit counts bytes. With limit 3, the letters a and b and a two-byte umlaut make four bytes:
// value[3] is a continuation byte and value[2] is not, so the cut falls at 2 and leaves "ab".
std::string cutToLimit(std::string_view value, size_t limit)
{
    if (value.size() <= limit) {
        return std::string(value);
    }
    size_t end = limit;
    // step back over continuation bytes so that no character is cut in half
    while (end > 0 && (static_cast<unsigned char>(value[end]) & 0xC0) == 0x80) {
        --end;
    }
    return std::string(value.substr(0, end));
}

// Reads the digits after optional white space and ignores what follows: 80x gives 80, while abc,
// -1 and an empty text give 0. Both 0 and the INT_MAX of a too large number lie outside the range
// connectDevice accepts.
int portNumberFromText(std::string_view portText)
{
    size_t i = 0;
    while (i < portText.size() && std::isspace(static_cast<unsigned char>(portText[i])) != 0) {
        ++i;
    }
    long long value = 0;
    for (; i < portText.size() && std::isdigit(static_cast<unsigned char>(portText[i])) != 0; ++i) {
        value = value * 10 + (portText[i] - '0');
        // Tested after each digit, so value stays far below the point where long long would
        // overflow.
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
    // Only CRLF or the end of the text ends a value; a lone '\n' becomes part of it. A key with
    // nothing behind it gives an empty string, not nullopt.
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

LarkspanSettings loadSettings(const std::filesystem::path& startDir, std::ostream& diag,
                              SettingsAccess access)
{
    LarkspanSettings settings;
    settings.iniPath = cutToLimit(pathText(startDir), kPathLimit);
    settings.dataPath = settings.iniPath;
    // Built from startDir itself and not from iniPath, which may have been cut.
    settings.settingsPath = startDir / kSettingsFileName;
    settings.readOnly = access == SettingsAccess::ReadOnly;

    // a read-only open of a FIFO would wait for a writer; O_NONBLOCK keeps it from waiting
    const int openFlags =
        settings.readOnly ? O_RDONLY | O_NONBLOCK | O_CLOEXEC : O_RDWR | O_CREAT | O_CLOEXEC;
    UniqueFd file(RetryOnInterrupt([&] { return ::open(settings.settingsPath.c_str(), openFlags, 0644); }));
    if (!file.Valid()) {
        return settings;
    }
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0) {
        return settings;
    }
    if (settings.readOnly && (!S_ISREG(info.st_mode) || info.st_size == 0)) {
        return settings;
    }
    // A file just created or left empty gets the defaults. Only writable mode comes here, as
    // read-only mode has returned above.
    if (info.st_size == 0) {
        const std::vector<std::string> lines = settingsLines(settings);
        for (const std::string& line : lines) {
            if (!writeAllToFd(file.Get(), line)) {
                break;
            }
        }
        diag << lines.back();
        return settings;
    }

    std::string text;
    try {
        text.resize(static_cast<size_t>(info.st_size));
    } catch (const std::bad_alloc&) {
        return settings;
    }
    size_t got = 0;
    while (got < text.size()) {
        const ssize_t n =
            RetryOnInterrupt([&] { return ::read(file.Get(), text.data() + got, text.size() - got); });
        if (n < 0) {
            return settings;
        }
        // The file may have become shorter since fstat; the text is then cut to what came.
        if (n == 0) {
            break;
        }
        got += static_cast<size_t>(n);
    }
    text.resize(got);
    // the file is read as one text: it ends at its first zero byte
    if (const size_t zero = text.find('\0'); zero != std::string::npos) {
        text.resize(zero);
    }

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
        // A missing key keeps its default, but a key with an empty value replaces it with an empty
        // text.
        if (std::optional<std::string> value = readSettingValue(text, entry.key)) {
            *entry.value = cutToLimit(*value, entry.limit);
        }
    }
    return settings;
}

void writeSettings(const LarkspanSettings& settings, std::ostream& diag)
{
    if (settings.readOnly) {
        return;
    }
    // O_TRUNC drops the old content, so no tail of longer earlier settings remains.
    UniqueFd file(RetryOnInterrupt(
        [&] { return ::open(settings.settingsPath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644); }));
    if (!file.Valid()) {
        return;
    }
    for (const std::string& line : settingsLines(settings)) {
        // diag repeats a line only after it was written in full, so its output shows how far the
        // saving came.
        if (!writeAllToFd(file.Get(), line)) {
            return;
        }
        diag << line;
    }
    diag.flush();
}

}  // namespace larkspan
