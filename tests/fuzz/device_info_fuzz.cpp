// The information display's reading of device replies: the PIC32 menu reply and the ZEZ "BOOT " line, in
// both languages. The first byte chooses the row kind and the language; the rest is the received text.
#include "corlette/engine/corlette_dlg.h"
#include "corlette/engine/device_info.h"
#include "corlette/engine/vocabulary.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using namespace corlette;

constexpr qsizetype kBlockLength = 152;

QString Received(std::string_view bytes)
{
    QString text;
    for (const char byte : bytes) {
        text.append(ByteToChar(static_cast<uint8_t>(byte)));
    }
    return text;
}

void CheckPic32(const QString& text, bool english)
{
    const DeviceInfoUpdate update = ComputeDeviceInfo(text, true, english);
    FUZZ_CHECK(update.deviceReply && update.leftPanel && update.rightPanel && update.updateLine &&
               update.deviceInfoText);
    if (text.isEmpty()) {
        FUZZ_CHECK(*update.leftPanel == QString::fromUtf16(english ? text::kNoActiveDevice.english
                                                                   : text::kNoActiveDevice.german));
        return;
    }
    // the translation swaps words of equal length, so every fixed distance in the reply still holds
    FUZZ_CHECK(update.deviceReply->size() == text.size());
    FUZZ_CHECK(update.leftPanel->isEmpty() || update.leftPanel->size() == kBlockLength);
    FUZZ_CHECK(update.rightPanel->size() <= kBlockLength);
    if (text.contains(QStringLiteral("Keine Firmware geladen"))) {
        FUZZ_CHECK(update.rightPanel->isEmpty() || update.rightPanel->endsWith(QLatin1Char('.')));
    }
    if (!english) {
        // the German line is cut from the reply itself; the English one may be a fixed text
        FUZZ_CHECK(update.updateLine->size() <= text.size());
    }
}

void CheckZez(const QString& text, bool english)
{
    const DeviceInfoUpdate update = ComputeDeviceInfo(text, false, english);
    FUZZ_CHECK(!update.deviceReply && !update.rightPanel && !update.updateLine);
    const bool boot = text.contains(QStringLiteral("BOOT"));
    FUZZ_CHECK(update.leftPanel.has_value() ==
               (text.isEmpty() || boot || text.contains(QStringLiteral("Load beendet"))));
    if (boot) {
        // at most 24 characters of fields behind their three captions
        FUZZ_CHECK(update.leftPanel->startsWith(QStringLiteral("\rSoftware:\t")));
        FUZZ_CHECK(update.leftPanel->size() <= 24 + 11 + 11 + 9);
        FUZZ_CHECK(update.deviceInfoText && update.deviceInfoText->isEmpty());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    const uint8_t mode = input.Byte();
    const QString text = Received(input.Rest());
    const bool english = (mode & 1) != 0;
    if ((mode & 2) != 0) {
        CheckZez(text, english);
    } else {
        CheckPic32(text, english);
    }
    return 0;
}
