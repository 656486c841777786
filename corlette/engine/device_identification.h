#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corlette {

/// What a PIC32 device's menu says of the previous firmware update (the copy into the chip).
enum class UpdateResult {
    Unknown,    ///< no menu, or a menu without the line
    Succeeded,  ///< "erfolgreich"
    Failed,     ///< "Fehlercode", with the code beside it
};

/// The device as the information display last showed it, for front ends that need its values rather than
/// its labels.
struct DeviceIdentification {
    int deviceRow = -1;     ///< the device-list row it was read with
    bool answered = false;  ///< a device identified itself (a PIC32 menu, a ZEZ "BOOT" line)
    /// Producer, hardware, and for each part the device reports (bootloader, running firmware, firmware in
    /// flash) its software, version and date, in the order the device reported them; keyed in English
    /// whatever the language ("flash_version").
    std::vector<std::pair<std::u16string, std::u16string>> fields;
    /// The display's lines as "label: value" (blank lines left out, padding around the colon removed).
    std::vector<std::u16string> lines;
    /// The firmware state: a PIC32 device's previous-update line, a ZEZ device's load report.
    std::u16string firmwareState;
    /// A PIC32 device's menu: how the previous update went, and its error code when it failed.
    UpdateResult previousUpdate = UpdateResult::Unknown;
    std::u16string updateErrorCode;
    bool operator==(const DeviceIdentification&) const = default;
};

/// The "label: value" lines of information texts: one line of the texts each, blank lines left out, the
/// padding around a label's colon removed. Works on the texts of both languages.
std::vector<std::u16string> DisplayLines(const std::vector<std::u16string>& texts);

/// The identification fields of information texts (see DeviceIdentification::fields).
std::vector<std::pair<std::u16string, std::u16string>> IdentificationFields(
    const std::vector<std::u16string>& texts);

/// `text` with white space at both ends removed and each run of it inside made one space.
std::u16string Simplified(std::u16string_view text);

}  // namespace corlette
