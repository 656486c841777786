#pragma once

namespace corlette {

/// What the user can do in the main dialog, as the dialog's widgets report it to the controller.
enum class DialogCommand {
    AutoLoadOn,
    AutoLoadOff,
    FirmwareToFile,
    CompareToFile,
    Help,
    Info,
    Quit,
    Disconnect,
    StopStart,
    LanguageGerman,
    LanguageEnglish,
    PortListDropDown,
    PortListCloseUp,
    PortListSelChange,
    DeviceListDropDown,
    DeviceListCloseUp,
    DeviceListSelChange,
};

}  // namespace corlette
