// The information display's reading of device replies: the PIC32 menu reply and the ZEZ "BOOT " line, in
// both languages. The first byte chooses the row kind and the language; the rest is the received text.
#include <string>
#include <string_view>

#include "platform/text/text.h"
#include "corlette/engine/device_info.h"
#include "corlette/engine/text_search.h"
#include "corlette/engine/vocabulary.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using namespace corlette;

constexpr size_t kBlockLength = 152;

void CheckPic32(const std::u16string& text, bool english)
{
    const DeviceInfoUpdate update = ComputeDeviceInfo(text, true, english);
    FUZZ_CHECK(update.deviceReply && update.leftPanel && update.rightPanel && update.updateLine &&
               update.deviceInfoText && update.identification);
    if (text.empty()) {
        FUZZ_CHECK(*update.leftPanel == (english ? text::kNoActiveDevice.english : text::kNoActiveDevice.german));
        FUZZ_CHECK(!update.identification->answered && update.identification->fields.empty());
        return;
    }
    // the translation swaps words of equal length, so every fixed distance in the reply still holds
    FUZZ_CHECK(update.deviceReply->size() == text.size());
    FUZZ_CHECK(update.leftPanel->empty() || update.leftPanel->size() == kBlockLength);
    FUZZ_CHECK(update.rightPanel->size() <= kBlockLength);
    if (Contains(text, u"Keine Firmware geladen")) {
        FUZZ_CHECK(update.rightPanel->empty() || update.rightPanel->back() == u'.');
    }
    if (!english) {
        // the German line is cut from the reply itself; the English one may be a fixed text
        FUZZ_CHECK(update.updateLine->size() <= text.size());
    }
    // only a menu reply names fields
    FUZZ_CHECK(update.identification->answered || update.identification->fields.empty());
    FUZZ_CHECK(update.identification->firmwareState == *update.updateLine);
}

void CheckZez(const std::u16string& text, bool english)
{
    const DeviceInfoUpdate update = ComputeDeviceInfo(text, false, english);
    FUZZ_CHECK(!update.deviceReply && !update.rightPanel && !update.updateLine);
    const bool boot = Contains(text, u"BOOT");
    FUZZ_CHECK(update.leftPanel.has_value() == (text.empty() || boot || Contains(text, u"Load beendet")));
    FUZZ_CHECK(update.identification.has_value() == update.leftPanel.has_value());
    if (boot) {
        // at most 24 characters of fields behind their three captions
        FUZZ_CHECK(update.leftPanel->starts_with(u"\rSoftware:\t"));
        FUZZ_CHECK(update.leftPanel->size() <= 24 + 11 + 11 + 9);
        FUZZ_CHECK(update.deviceInfoText && update.deviceInfoText->empty());
        FUZZ_CHECK(update.identification->answered);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    const uint8_t mode = input.Byte();
    const std::u16string text = platform::DeviceBytesToText(input.Rest());
    const bool english = (mode & 1) != 0;
    if ((mode & 2) != 0) {
        CheckZez(text, english);
    } else {
        CheckPic32(text, english);
    }
    return 0;
}
