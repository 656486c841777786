// The language menu: rewrites the fixed controls' texts, moves the radio mark and stores the choice.
#include "corlette/engine/controller_shared.h"
#include "corlette/engine/control_ids.h"
#include "corlette/engine/corlette_dlg.h"

namespace corlette {

namespace {

constexpr int kGerman = 0;
constexpr int kEnglish = 1;

void SwitchLanguage(CCorletteDlg& dlg, int language)
{
    DialogControls& ui = dlg.Ui();
    ui.CheckLanguageItem(language);
    Shared(dlg).m_english = language == kEnglish;

    ui.SetText(kIdDeviceLabel, dlg.Say(text::kDeviceLabel));
    ui.SetText(kIdAutoLoadFrame, dlg.Say(text::kAutoLoadFrame));
    ui.SetText(kIdPathLabel, dlg.Say(text::kPathLabel));
    // An armed file keeps its shortened path.
    if (Shared(dlg).m_autoLoadPath.Get().empty()) {
        ui.SetText(kIdPathLine, dlg.Say(text::kNoFileChosen));
    }
    ui.SetText(kIdAutoLoadOn, dlg.Say(text::kAutoLoadOn));
    ui.SetText(kIdAutoLoadOff, dlg.Say(text::kAutoLoadOff));
    ui.SetText(kIdFirmwareToFile, dlg.Say(text::kFirmwareToFile));
    ui.SetText(kIdCompareToFile, dlg.Say(text::kCompareToFile));
    ui.SetText(kIdHelp, dlg.Say(text::kHelpButton));
    ui.SetText(kIdQuit, dlg.Say(text::kQuitButton));
    ui.SetText(kIdDisconnect, dlg.Say(text::kDisconnectButton));

    // Only the two lasting states are rewritten; the connected text wins when both flags are set. Any other
    // status text stays in the language it was written in.
    if (Shared(dlg).m_searching) {
        ui.SetText(kIdStatusLine, dlg.Say(text::kStatusSearching));
    }
    if (Shared(dlg).m_sessionActive) {
        ui.SetText(kIdStatusLine, dlg.Say(text::kStatusConnected));
    }
    // The next information display fills the panel again.
    ui.SetText(kIdLeftPanel, dlg.Say(text::kNoActiveDevice));

    dlg.Profile().WriteInt(u"PrevLang", language);
}

}  // namespace

void CCorletteDlg::OnLanguageGerman()
{
    SwitchLanguage(*this, kGerman);
}

void CCorletteDlg::OnLanguageEnglish()
{
    SwitchLanguage(*this, kEnglish);
}

}  // namespace corlette
