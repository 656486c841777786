#pragma once

#include <span>

#include "larkspan/engine/text_table.h"

namespace larkspan {

/// The main window as every front end builds it: client size, menus and child controls with their ids,
/// places in pixels of the client area, texts and fonts.
inline constexpr int kClientWidth = 544;
inline constexpr int kClientHeight = 550;

/// Face and cell height of the font created for the fields, the language box and the hint.
inline constexpr const char16_t* kFieldFontFace = u"Arial";
inline constexpr int kFieldFontHeight = 15;

/// "Deutsch" is row 0, "English" row 1.
inline constexpr const char16_t* kLanguageRows[] = {u"Deutsch", u"English"};
inline constexpr int kEnglishRow = 1;

/// Ids of the menu items; the Connect, Upload and Download items run the same command as their buttons.
enum MenuId : int {
    kConnectItem = 110,
    kUploadItem = 111,
    kDownloadItem = 113,
    kExitItem = 114,
    kAboutItem = 191,
};

/// The About dialog's resource id.
inline constexpr int kAboutDialogId = 401;

struct MenuItem {
    int id;
    TextNumber textNumber;
};

struct MenuPopup {
    TextNumber textNumber;
    std::span<const MenuItem> items;
};

/// The menu bar, popup by popup.
std::span<const MenuPopup> menuPopups();

enum class ControlKind {
    Label,
    Field,          ///< one-line edit field
    PasswordField,  ///< edit field that hides what is typed
    LanguageBox,    ///< drop-down list with an edit field
    Button,
};

enum class ControlFont {
    Gui,    ///< the system's default GUI font
    Field,  ///< kFieldFontFace at kFieldFontHeight
};

/// What a control shows when the window opens.
enum class InitialText {
    TableText,  ///< entry `textNumber` of the text table
    Host,       ///< the settings' host
    PortText,   ///< the settings' port text
    Login,      ///< the settings' login
    Empty,
    LanguageRows,  ///< kLanguageRows, the row of the settings' language selected
};

struct ControlPlace {
    int id;
    ControlKind kind;
    InitialText initial;
    TextNumber textNumber;  ///< for InitialText::TableText, else kNoText
    int x;
    int y;
    int width;
    int height;
    ControlFont font;
    bool tabStop;
    bool autoScroll;  ///< the edit field scrolls horizontally and vertically as text is typed
};

/// The child controls in the order they are created.
std::span<const ControlPlace> controlPlaces();

/// The entry of `id`, or nullptr.
const ControlPlace* controlPlace(int id);

/// The places above are pixels of a screen at 96 dots per inch (Windows' scale of 100 %); a window on a
/// screen of another DPI scales them and its fonts by dpi / kDesignDpi.
inline constexpr int kDesignDpi = 96;

/// `pixels` of a 96-DPI screen as pixels at `dpi`, to the nearest pixel (exactly `pixels` at 96).
int scaledToDpi(int pixels, int dpi);

/// `place` with its position and size at `dpi`.
ControlPlace placeAtDpi(const ControlPlace& place, int dpi);

/// How far down (at 96 DPI) the label `place` may grow when its text, wrapped in the label's width, needs
/// more lines than its height holds (fonts do not grow exactly with the DPI): to the top of the nearest control
/// below it that shares columns with it, else to the bottom of the client area.
int roomBottom(const ControlPlace& place);

/// The About dialog's text; its caption and the group box text.
inline constexpr const char* kAboutCaption = "About Larkspan";
inline constexpr const char* kAboutGroupText = "Ueber dieses Program ...";
extern const char* const kAboutText;

}  // namespace larkspan
