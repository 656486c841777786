// Larkspan.ini: reading one value, the whole start-up read, and writing then reading the six values back.
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "larkspan/engine/larkspan_settings.h"
#include "platform/text/text.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using namespace larkspan;

constexpr std::array<std::string_view, 6> kKeys = {
    "LANG:", "IP_ADDR:", "PORT:", "LOGIN:", "INIPATH:", "DATAPATH:"};

const std::filesystem::path& ScratchDir()
{
    static const std::filesystem::path dir = [] {
        char name[] = "/tmp/qv-settings-fuzz-XXXXXX";
        FUZZ_CHECK(::mkdtemp(name) != nullptr);
        return std::filesystem::path(name);
    }();
    return dir;
}

/// Well-formed UTF-8, decided here on its own: shortest forms only, no surrogates, nothing beyond U+10FFFF.
bool ValidUtf8(std::string_view text)
{
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                              : lead >= 0xF0 && lead <= 0xF4                 ? 4
                                                                             : 0;
        if (length == 0 || i + length > text.size()) {
            return false;
        }
        char32_t code = length == 1 ? lead : lead & (0xFF >> (length + 1));
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            code = (code << 6) | (next & 0x3F);
        }
        const char32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < shortest[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
            return false;
        }
        i += length;
    }
    return true;
}

/// A value in memory is UTF-8 within its limit of characters (one byte each in the file).
bool WithinLimit(const std::string& value, size_t limit)
{
    size_t characters = 0;
    for (const char c : value) {
        characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return ValidUtf8(value) && characters <= limit;
}

void WriteFile(std::string_view bytes)
{
    std::ofstream out(ScratchDir() / kSettingsFileName, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    FUZZ_CHECK(out.good());
}

void CheckValueRead(std::string_view text)
{
    for (const std::string_view key : kKeys) {
        const std::optional<std::string> value = readSettingValue(text, key);
        const size_t at = text.find(key);
        FUZZ_CHECK(value.has_value() == (at != std::string_view::npos));
        if (value) {
            // the value is what follows the first occurrence of the key, up to the line's end
            FUZZ_CHECK(text.substr(at + key.size()).substr(0, value->size()) == *value);
            FUZZ_CHECK(value->find("\r\n") == std::string::npos);
        }
    }
}

void CheckStartUpRead(std::string_view text)
{
    WriteFile(text);
    std::ostringstream diag;
    const LarkspanSettings settings = loadSettings(ScratchDir(), diag);
    FUZZ_CHECK(settings.settingsPath == ScratchDir() / kSettingsFileName);
    FUZZ_CHECK(WithinLimit(settings.lang, kLangLimit));
    FUZZ_CHECK(WithinLimit(settings.host, kHostLimit));
    FUZZ_CHECK(WithinLimit(settings.portText, kPortFileLimit));
    FUZZ_CHECK(WithinLimit(settings.login, kLoginLimit));
    FUZZ_CHECK(WithinLimit(settings.iniPath, kPathLimit));
    FUZZ_CHECK(WithinLimit(settings.dataPath, kPathLimit));
    FUZZ_CHECK(portNumberFromText(settings.portText) >= 0);
}

/// A value the file can hold: text of its code page, no line end inside, no zero byte, and no key text that a
/// later read would find before the key's own line.
bool Storable(std::string_view value)
{
    // looked at as it stands in its line, behind its key (a byte order mark is a character there)
    if (!ValidUtf8(value) ||
        !platform::Utf16ToWindows1252(platform::Utf8ToUtf16("KEY:" + std::string(value))).Ok()) {
        return false;
    }
    if (value.find("\r\n") != std::string_view::npos || value.find('\0') != std::string_view::npos ||
        value.ends_with('\r')) {
        return false;
    }
    for (const std::string_view key : kKeys) {
        if (value.find(key) != std::string_view::npos) {
            return false;
        }
    }
    return true;
}

void CheckRoundTrip(fuzz::Input& input)
{
    LarkspanSettings written;
    written.settingsPath = ScratchDir() / kSettingsFileName;
    std::string* const values[] = {&written.lang,  &written.host,    &written.portText,
                                   &written.login, &written.iniPath, &written.dataPath};
    const size_t limits[] = {kLangLimit, kHostLimit, kPortFileLimit, kLoginLimit, kPathLimit, kPathLimit};
    for (size_t i = 0; i < std::size(values); ++i) {
        *values[i] = cutToLimit(input.Piece(), limits[i]);
        if (!Storable(*values[i])) {
            return;
        }
    }
    std::ostringstream diag;
    writeSettings(written, diag);
    // Windows-1252 bytes that happen to form valid UTF-8 read as UTF-8 (as an earlier build wrote the file):
    // the one case where the values may come back otherwise
    std::ifstream in(written.settingsPath, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    if (!isAscii(bytes) && ValidUtf8(bytes)) {
        return;
    }
    const LarkspanSettings read = loadSettings(ScratchDir(), diag);
    FUZZ_CHECK(read.lang == written.lang);
    FUZZ_CHECK(read.host == written.host);
    FUZZ_CHECK(read.portText == written.portText);
    FUZZ_CHECK(read.login == written.login);
    FUZZ_CHECK(read.iniPath == written.iniPath);
    FUZZ_CHECK(read.dataPath == written.dataPath);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CheckValueRead(text);
    CheckStartUpRead(text);
    fuzz::Input input(data, size);
    CheckRoundTrip(input);
    return 0;
}
