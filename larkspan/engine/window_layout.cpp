#include "larkspan/engine/window_layout.h"

#include <array>

#include "larkspan/engine/larkspan_ui.h"
#include "larkspan/engine/text_table.h"

namespace larkspan {

namespace {

constexpr std::array<MenuItem, 4> kFileItems = {{
    {kConnectItem, kConnectMenuText},
    {kUploadItem, kUploadMenuText},
    {kDownloadItem, kDownloadMenuText},
    {kExitItem, kExitMenuText},
}};
constexpr std::array<MenuItem, 1> kHelpItems = {{{kAboutItem, kAboutMenuText}}};

constexpr std::array<MenuPopup, 2> kMenuBar = {{
    {kFileMenuText, kFileItems},
    {kHelpMenuText, kHelpItems},
}};

using K = ControlKind;
using I = InitialText;
using F = ControlFont;

constexpr std::array<ControlPlace, 19> kControls = {{
    {201, K::Label, I::TableText, kHostLabelText, 20, 20, 200, 20, F::Gui, false, false},
    {kHostField, K::Field, I::Host, kNoText, 20, 40, 400, 20, F::Field, true, false},
    {202, K::Label, I::TableText, kPortLabelText, 440, 20, 80, 20, F::Gui, false, false},
    {kPortField, K::Field, I::PortText, kNoText, 440, 40, 80, 20, F::Field, true, false},
    {203, K::Label, I::TableText, kLoginLabelText, 20, 80, 120, 20, F::Gui, false, false},
    {kLoginField, K::Field, I::Login, kNoText, 20, 100, 120, 20, F::Field, true, true},
    {204, K::Label, I::TableText, kPasswordLabelText, 160, 80, 120, 20, F::Gui, false, false},
    {kPasswordField, K::PasswordField, I::Empty, kNoText, 160, 100, 120, 20, F::Field, true, false},
    {205, K::Label, I::TableText, kLanguageLabelText, 420, 80, 80, 20, F::Gui, false, false},
    {kLanguageBox, K::LanguageBox, I::LanguageRows, kNoText, 420, 100, 100, 100, F::Field, true, false},
    {206, K::Label, I::TableText, kFileLabelText, 20, 140, 500, 20, F::Gui, false, false},
    {kFileField, K::Field, I::Empty, kNoText, 20, 160, 500, 20, F::Field, false, false},
    {207, K::Label, I::TableText, kMessageLabelText, 20, 250, 500, 20, F::Gui, false, false},
    {kMessageField, K::Field, I::Empty, kNoText, 20, 270, 500, 20, F::Field, false, false},
    {208, K::Label, I::TableText, kHintText, 20, 310, 500, 100, F::Field, false, false},
    {kConnectButton, K::Button, I::TableText, kConnectCaption, 300, 100, 80, 20, F::Gui, false, false},
    {kUploadButton, K::Button, I::TableText, kUploadCaption, 20, 200, 80, 20, F::Gui, false, false},
    {kDownloadButton, K::Button, I::TableText, kDownloadCaption, 120, 200, 80, 20, F::Gui, false, false},
    {kExitButton, K::Button, I::TableText, kExitCaption, 440, 430, 80, 20, F::Gui, false, false},
}};

}  // namespace

// Written with "ue" and "oe" in plain ASCII, so the dialog can read it as Latin-1 without a wrong
// character.
const char* const kAboutText =
    "\nLarkspan\n\nDas Programm fuehrt einen Software-Update fuer netzwerkfaehige Quorvane Geraete "
    "durch.\nBitte "
    "nur auf Anweisung von Quorvane und mit von Quorvane zur Verfuegung gestellten Firmware-Dateien "
    "anwenden!\n\nDie Firmware-Aktualisierung erfolgt ueber die Upload-Funktion und Auswahl der gewuenschten "
    "Datei.\n\nMit Hilfe der Download-Fuktion kann die Konfiguration eines Geraetes in eine Datei gesichert "
    "werden.\nDiese Sicherung kann in jedes gleichartige Geraet mit der Upload-Funktion zurueckgespielt "
    "werden.\n\nFolgende Quorvane-Geraete werden unterstuetzt:\n- QV410B\n- Tessel V\n";

std::span<const MenuPopup> menuPopups()
{
    return kMenuBar;
}

std::span<const ControlPlace> controlPlaces()
{
    return kControls;
}

// Searches from the front, so with a repeated id the first entry would win. The pointer leads into
// the constant table: it stays valid and must not be deleted.
const ControlPlace* controlPlace(int id)
{
    for (const ControlPlace& place : kControls) {
        if (place.id == id) {
            return &place;
        }
    }
    return nullptr;
}

int scaledToDpi(int pixels, int dpi)
{
    // rounded half away from zero, as the system's MulDiv does
    const long long scaled = static_cast<long long>(pixels) * dpi;
    const long long half = kDesignDpi / 2;
    return static_cast<int>(scaled >= 0 ? (scaled + half) / kDesignDpi : (scaled - half) / kDesignDpi);
}

ControlPlace placeAtDpi(const ControlPlace& place, int dpi)
{
    ControlPlace scaled = place;
    scaled.x = scaledToDpi(place.x, dpi);
    scaled.y = scaledToDpi(place.y, dpi);
    // the far edges are scaled, so that neighbours that touch at 96 DPI still touch
    scaled.width = scaledToDpi(place.x + place.width, dpi) - scaled.x;
    scaled.height = scaledToDpi(place.y + place.height, dpi) - scaled.y;
    return scaled;
}

int roomBottom(const ControlPlace& place)
{
    int bottom = kClientHeight;
    const int placeBottom = place.y + place.height;
    for (const ControlPlace& other : kControls) {
        const bool sharesColumns = other.x < place.x + place.width && place.x < other.x + other.width;
        if (other.id != place.id && sharesColumns && other.y >= placeBottom && other.y < bottom) {
            bottom = other.y;
        }
    }
    return bottom;
}

}  // namespace larkspan
