// The Help button's text box and the Info dialog.
#include "corlette/engine/control_ids.h"
#include "corlette/engine/corlette_dlg.h"

namespace corlette {

namespace {

/// The device line of the Info dialog: the device information as composed, except that the whole
/// no-active-device sentence follows the language of this moment.
std::u16string InfoDeviceLine(const std::u16string& deviceInfo, bool english)
{
    const std::u16string_view german = text::kNoActiveDevice.german;
    const std::u16string_view inEnglish = text::kNoActiveDevice.english;
    if (english && deviceInfo == german) {
        return std::u16string(inEnglish);
    }
    if (!english && deviceInfo == inEnglish) {
        return std::u16string(german);
    }
    return deviceInfo;
}

}  // namespace

void CCorletteDlg::OnHelp()
{
    Ui().MessageBox(Say(text::kHelpText), Say(text::kCaptionHelp), MessageButtons::Ok, MessageIcon::Information);
}

void CCorletteDlg::OnInfo()
{
    const bool leftByOk = Ui().RunAboutBox(InfoDeviceLine(m_deviceInfoText.Get(), m_english));
    if (!leftByOk) {
        // Any other way out reveals the diagnostic line; nothing hides it again.
        Ui().Show(kIdDiagnosticLine, true);
    }
}

}  // namespace corlette
