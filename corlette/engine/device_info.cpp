// The information display: turns a device's text into labels 1008, 1009 and 1016, the stored reply and the
// Info dialog's device description. Everything here relies on marker texts and fixed distances in the
// device's answers.
#include "corlette/engine/device_info.h"

#include "corlette/engine/control_ids.h"
#include "corlette/engine/corlette_dlg.h"

namespace corlette {

namespace {

constexpr qsizetype kBlockLength = 152;      // running-firmware block, and the bootloader part up to its end
constexpr qsizetype kDescriptionStart = 12;  // from "Bootloader:" to its description
constexpr qsizetype kDescriptionLength = 140;
constexpr qsizetype kUpdateLineOffset = 23;  // from "Dat" to the previous-update line
constexpr qsizetype kErrorCodeOffset = 12;   // from "Fehlercode" to the code character
constexpr qsizetype kBootHeaderLength = 26;
constexpr qsizetype kBootFieldsLength = 24;

QString Str(const char16_t* text)
{
    return QString::fromUtf16(text);
}

QString Str(const Bilingual& text, bool english)
{
    return QString::fromUtf16(english ? text.english : text.german);
}

// Inserts at `position`, or appends when the text is shorter.
void InsertOrAppend(QString& text, qsizetype position, const QString& insertion)
{
    text.insert(std::min(position, text.size()), insertion);
}

DeviceInfoUpdate ZezDeviceInfo(const QString& deviceText, bool english)
{
    DeviceInfoUpdate update;
    if (deviceText.isEmpty()) {
        update.leftPanel = Str(text::kNoActiveDevice, english);
    }
    const qsizetype boot = deviceText.indexOf(QStringLiteral("BOOT"));
    if (boot >= 0) {
        QString fields = deviceText.mid(boot);
        update.deviceInfoText = QString();
        fields.remove(0, kBootHeaderLength);
        fields.truncate(kBootFieldsLength);
        // The captions are the same in both languages.
        InsertOrAppend(fields, 16, QStringLiteral("\rDatum:\t\t"));
        InsertOrAppend(fields, 8, QStringLiteral("\rVersion:\t\t"));
        InsertOrAppend(fields, 0, QStringLiteral("\rSoftware:\t"));
        update.leftPanel = fields;
    } else if (deviceText.contains(QStringLiteral("Load beendet"))) {
        QString result = deviceText;
        if (english) {
            result.replace(QStringLiteral("beendet"), QStringLiteral("finished"));
            result.replace(QStringLiteral("Fehler"), QStringLiteral("errors"));
            result.replace(QStringLiteral("aufgetreten"), QStringLiteral("occurred"));
        }
        update.leftPanel = result;
    }
    return update;
}

DeviceInfoUpdate Pic32DeviceInfo(const QString& deviceText, bool english)
{
    QString reply = deviceText;
    if (english) {
        // Pairs of equal length, in this order, so that every position stays valid.
        reply.replace(QStringLiteral("Hersteller"), QStringLiteral("Producer  "));
        reply.replace(QStringLiteral("Datum"), QStringLiteral("Date "));
        reply.replace(QStringLiteral("fach"), QStringLiteral("fold"));
        reply.replace(QStringLiteral("aktuelle"), QStringLiteral(" Current"));
        reply.replace(QStringLiteral(" im "), QStringLiteral(" in "));
    }

    const QString none = Str(text::kNoActiveDevice, english);
    DeviceInfoUpdate update;
    update.deviceReply = none;
    update.leftPanel = none;
    update.rightPanel = QStringLiteral(" ");
    update.updateLine = QStringLiteral(" ");
    update.deviceInfoText = none;
    if (reply.isEmpty()) {
        return update;
    }
    update.deviceReply = reply;

    QString description = Str(text::kInternalBootloader, english);
    const qsizetype bootloader = reply.indexOf(QStringLiteral("Bootloader:"));
    if (bootloader >= 0 && reply.size() - bootloader >= kBlockLength) {
        description += reply.mid(bootloader + kDescriptionStart, kDescriptionLength);
    }
    update.deviceInfoText = description;

    QString running;
    const qsizetype current =
        reply.indexOf(english ? QStringLiteral(" Current Firmware:") : QStringLiteral("aktuelle Firmware:"));
    if (current >= 0 && reply.size() - current >= kBlockLength) {
        running = reply.mid(current, kBlockLength);
    }

    QString flash;
    const qsizetype inFlash =
        reply.indexOf(english ? QStringLiteral("Firmware in Flash:") : QStringLiteral("Firmware im Flash:"));
    if (inFlash >= 0) {
        flash = reply.mid(inFlash, kBlockLength);
    }

    QString line;
    if (reply.contains(QStringLiteral("Keine Firmware geladen"))) {
        if (english) {
            flash = Str(text::kNoFirmwareLoadedEnglish);
        }
        while (!flash.isEmpty() && !flash.endsWith(QLatin1Char('.'))) {
            flash.chop(1);
        }
    } else {
        QString rest = reply;
        const qsizetype flashPart = rest.indexOf(QStringLiteral("Firmware i"));
        if (flashPart >= 0) {
            rest = rest.mid(flashPart);
        }
        const qsizetype date = rest.indexOf(QStringLiteral("Dat"));
        if (date + kUpdateLineOffset < rest.size()) {
            line = rest.mid(date + kUpdateLineOffset);
        }
    }

    if (english) {
        if (line.contains(QStringLiteral("erfolgreich"))) {
            line = Str(text::kPreviousUpdateSuccessful);
        } else if (const qsizetype code = line.indexOf(QStringLiteral("Fehlercode")); code >= 0) {
            QString erroneous = Str(text::kPreviousUpdateErroneous);
            if (code + kErrorCodeOffset < line.size()) {
                erroneous += line.at(code + kErrorCodeOffset);
            }
            line = erroneous;
        }
    }

    update.updateLine = line;
    update.leftPanel = running;
    update.rightPanel = flash;
    return update;
}

}  // namespace

DeviceInfoUpdate ComputeDeviceInfo(const QString& deviceText, bool pic32Row, bool english)
{
    return pic32Row ? Pic32DeviceInfo(deviceText, english) : ZezDeviceInfo(deviceText, english);
}

void CCorletteDlg::ShowDeviceInfo(const std::u16string& deviceText)
{
    const DeviceInfoUpdate update =
        ComputeDeviceInfo(QString::fromStdU16String(deviceText), DeviceRow() == kRowPic32, m_english);
    if (update.deviceReply) {
        m_deviceReply.Set(update.deviceReply->toStdU16String());
    }
    if (update.leftPanel) {
        m_ui.SetText(kIdLeftPanel, update.leftPanel->toStdU16String());
    }
    if (update.rightPanel) {
        m_ui.SetText(kIdRightPanel, update.rightPanel->toStdU16String());
    }
    if (update.updateLine) {
        m_ui.SetText(kIdUpdateResultLine, update.updateLine->toStdU16String());
    }
    if (update.deviceInfoText) {
        m_deviceInfoText.Set(update.deviceInfoText->toStdU16String());
    }
}

}  // namespace corlette
