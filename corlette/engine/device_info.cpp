// The information display: turns a device's text into labels 1008, 1009 and 1016, the stored reply, the
// Info dialog's device description and the device's identification. Everything here relies on marker texts
// and fixed distances in the device's answers.
#include "corlette/engine/device_info.h"

#include <algorithm>

#include "corlette/engine/control_ids.h"
#include "corlette/engine/corlette_dlg.h"
#include "corlette/engine/text_search.h"

namespace corlette {

namespace {

using Text = std::u16string;
using TextView = std::u16string_view;

constexpr size_t kBlockLength = 152;      // running-firmware block, and the bootloader part up to its end
constexpr size_t kDescriptionStart = 12;  // from "Bootloader:" to its description
constexpr size_t kDescriptionLength = 140;
constexpr size_t kUpdateLineOffset = 23;  // from "Dat" to the previous-update line
constexpr size_t kErrorCodeOffset = 12;   // from "Fehlercode" to the code character
constexpr size_t kBootHeaderLength = 26;
constexpr size_t kBootFieldsLength = 24;
constexpr auto npos = Text::npos;

/// The part from `position` on, at most `length` long; empty past the end.
Text Mid(TextView text, size_t position, size_t length = npos)
{
    // substr throws for a position beyond the end, so the test comes first; a `length` that
    // reaches too far is merely cut.
    return position >= text.size() ? Text() : Text(text.substr(position, length));
}

// Inserts at `position`, or appends when the text is shorter.
void InsertOrAppend(Text& text, size_t position, TextView insertion)
{
    text.insert(std::min(position, text.size()), insertion);
}

DeviceIdentification ZezIdentification(const Text& panel, bool answered, Text firmwareState)
{
    DeviceIdentification identification;
    identification.answered = answered;
    identification.fields = IdentificationFields({panel});
    identification.lines = DisplayLines({panel});
    identification.firmwareState = std::move(firmwareState);
    return identification;
}

DeviceInfoUpdate ZezDeviceInfo(TextView deviceText, bool english)
{
    DeviceInfoUpdate update;
    if (deviceText.empty()) {
        update.leftPanel = Text(text::kNoActiveDevice.In(english));
        update.identification = ZezIdentification(*update.leftPanel, false, {});
    }
    const size_t boot = deviceText.find(u"BOOT");
    if (boot != npos) {
        Text fields(deviceText.substr(boot));
        update.deviceInfoText = Text();
        fields.erase(0, std::min(kBootHeaderLength, fields.size()));
        fields.resize(std::min(kBootFieldsLength, fields.size()));
        // The captions are the same in both languages.
        InsertOrAppend(fields, 16, u"\rDatum:\t\t");
        InsertOrAppend(fields, 8, u"\rVersion:\t\t");
        InsertOrAppend(fields, 0, u"\rSoftware:\t");
        update.leftPanel = fields;
        update.identification = ZezIdentification(fields, true, {});
    } else if (Contains(deviceText, u"Load beendet")) {
        Text result(deviceText);
        if (english) {
            ReplaceAll(result, u"beendet", u"finished");
            ReplaceAll(result, u"Fehler", u"errors");
            ReplaceAll(result, u"aufgetreten", u"occurred");
        }
        update.leftPanel = result;
        update.identification = ZezIdentification(result, false, result);
    }
    return update;
}

DeviceInfoUpdate Pic32DeviceInfo(TextView deviceText, bool english)
{
    Text reply(deviceText);
    if (english) {
        // Pairs of equal length, in this order, so that every position stays valid.
        ReplaceAll(reply, u"Hersteller", u"Producer  ");
        ReplaceAll(reply, u"Datum", u"Date ");
        ReplaceAll(reply, u"fach", u"fold");
        ReplaceAll(reply, u"aktuelle", u" Current");
        ReplaceAll(reply, u" im ", u" in ");
    }

    const Text none = Text(text::kNoActiveDevice.In(english));
    DeviceInfoUpdate update;
    update.deviceReply = none;
    update.leftPanel = none;
    update.rightPanel = u" ";
    update.updateLine = u" ";
    update.deviceInfoText = none;
    update.identification = DeviceIdentification{};
    update.identification->lines = DisplayLines({none, none, u" ", u" "});
    if (reply.empty()) {
        return update;
    }
    update.deviceReply = reply;

    Text description = Text(text::kInternalBootloader.In(english));
    const size_t bootloader = reply.find(u"Bootloader:");
    if (bootloader != npos && reply.size() - bootloader >= kBlockLength) {
        description += Mid(reply, bootloader + kDescriptionStart, kDescriptionLength);
    }
    update.deviceInfoText = description;

    Text running;
    const size_t current = reply.find(english ? TextView(u" Current Firmware:") : TextView(u"aktuelle Firmware:"));
    if (current != npos && reply.size() - current >= kBlockLength) {
        running = Mid(reply, current, kBlockLength);
    }

    Text flash;
    const size_t inFlash = reply.find(english ? TextView(u"Firmware in Flash:") : TextView(u"Firmware im Flash:"));
    if (inFlash != npos) {
        flash = Mid(reply, inFlash, kBlockLength);
    }

    Text line;
    if (Contains(reply, u"Keine Firmware geladen")) {
        if (english) {
            flash = text::kNoFirmwareLoadedEnglish;
        }
        while (!flash.empty() && flash.back() != u'.') {
            flash.pop_back();
        }
    } else {
        TextView rest = reply;
        if (const size_t flashPart = rest.find(u"Firmware i"); flashPart != npos) {
            rest = rest.substr(flashPart);
        }
        // Without "Dat" the line begins where the offset leads from just before the text.
        const size_t date = rest.find(u"Dat");
        const size_t lineStart = date == npos ? kUpdateLineOffset - 1 : date + kUpdateLineOffset;
        if (lineStart < rest.size()) {
            line = Mid(rest, lineStart);
        }
    }

    // Read from the device's own words, before the line is translated.
    UpdateResult previousUpdate = UpdateResult::Unknown;
    Text updateErrorCode;
    if (Contains(line, u"erfolgreich")) {
        previousUpdate = UpdateResult::Succeeded;
    } else if (const size_t code = line.find(u"Fehlercode"); code != npos) {
        previousUpdate = UpdateResult::Failed;
        if (code + kErrorCodeOffset < line.size()) {
            updateErrorCode = line.substr(code + kErrorCodeOffset, 1);
        }
    }
    if (english) {
        if (Contains(line, u"erfolgreich")) {
            line = text::kPreviousUpdateSuccessful;
        } else if (const size_t code = line.find(u"Fehlercode"); code != npos) {
            Text erroneous = text::kPreviousUpdateErroneous;
            if (code + kErrorCodeOffset < line.size()) {
                erroneous += line[code + kErrorCodeOffset];
            }
            line = erroneous;
        }
    }

    update.updateLine = line;
    update.leftPanel = running;
    update.rightPanel = flash;

    DeviceIdentification& identification = *update.identification;
    // Only a menu reply identifies the device; other text on the line shows, but names nothing.
    identification.answered = reply.rfind(u"Bootloader", 0) == 0;
    if (identification.answered) {
        identification.fields = IdentificationFields({description, running, flash});
        identification.previousUpdate = previousUpdate;
        identification.updateErrorCode = std::move(updateErrorCode);
    }
    identification.lines = DisplayLines({description, running, flash, line});
    identification.firmwareState = line;
    return update;
}

}  // namespace

DeviceInfoUpdate ComputeDeviceInfo(std::u16string_view deviceText, bool pic32Row, bool english)
{
    return pic32Row ? Pic32DeviceInfo(deviceText, english) : ZezDeviceInfo(deviceText, english);
}

// Computes the whole update first, then applies just the members that are set. SearchThread calls
// this with an empty text when a search begins and with the collected text, if there is some, when
// it ends.
void CCorletteDlg::ShowDeviceInfo(const std::u16string& deviceText)
{
    DeviceInfoUpdate update = ComputeDeviceInfo(deviceText, DeviceRow() == kRowPic32, m_english);
    if (update.deviceReply) {
        m_deviceReply.Set(*update.deviceReply);
    }
    if (update.leftPanel) {
        m_ui.SetText(kIdLeftPanel, *update.leftPanel);
    }
    if (update.rightPanel) {
        m_ui.SetText(kIdRightPanel, *update.rightPanel);
    }
    if (update.updateLine) {
        m_ui.SetText(kIdUpdateResultLine, *update.updateLine);
    }
    if (update.deviceInfoText) {
        m_deviceInfoText.Set(*update.deviceInfoText);
    }
    if (update.identification) {
        // ComputeDeviceInfo leaves the row at -1, so it has to be filled in before the record is
        // stored.
        update.identification->deviceRow = DeviceRow();
        m_identification.Set(std::move(*update.identification));
    }
}

}  // namespace corlette
