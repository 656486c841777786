#pragma once

#include <span>

namespace corlette {

enum class ControlKind {
    ComboBox,          // drop-down with edit field, vertical scroll bar
    StaticLeft,
    StaticCentre,
    StaticLeftNoPrefix,
    StaticIcon,
    GroupBox,
    PushButton,
    DefaultPushButton,
    ProgressBar,
};

/// One control of a dialog template: id (-1 for a static without id), class, initial text, rectangle in
/// dialog units and initial state.
struct ControlTemplate {
    int id;
    ControlKind kind;
    const char16_t* text;
    int x, y, width, height;
    bool visible;
    bool enabled;
};

struct DialogTemplate {
    const char16_t* caption;
    int width, height;  ///< client area in dialog units
    std::span<const ControlTemplate> controls;
};

/// Template 102, the main dialog.
const DialogTemplate& MainDialogTemplate();
/// Template 100, the Info dialog.
const DialogTemplate& InfoDialogTemplate();

/// Initial rows of the device list 1018.
std::span<const char16_t* const> DeviceListRows();

/// Menu 129 and string 101.
inline constexpr char16_t kLanguageMenuText[] = u"&Sprache / Language";
inline constexpr char16_t kLanguageGermanText[] = u"&Deutsch";
inline constexpr char16_t kLanguageEnglishText[] = u"&English";
inline constexpr char16_t kSysMenuInfoText[] = u"&Info - Bootloader for QV";
/// Caption set when the main dialog is initialised.
inline constexpr char16_t kMainDialogCaption[] = u"Bootloader-Software: QV | QV-Version";
/// Id of a static control without its own id.
inline constexpr int kIdStatic = -1;
/// Ids of the Info dialog's OK button and device line.
inline constexpr int kIdOk = 1;
inline constexpr int kIdAboutDeviceLine = 1012;

}  // namespace corlette
