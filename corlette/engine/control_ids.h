#pragma once

#include "corlette/engine/device_rows.h"

// Control, menu and resource ids of the main dialog (template 102) and its menu (129).
namespace corlette {

enum ControlId : int {
    kIdPortList = 1000,          // COM list
    kIdFirmwareToFile = 1001,    // "Firmware -> Datei"
    kIdPortLabel = 1002,         // "Port:"
    kIdPathLine = 1003,          // armed path or the no-file text
    kIdAutoLoadOn = 1004,        // "Auto-Load an"
    kIdAutoLoadOff = 1005,       // "Auto-Load aus"
    kIdProgress = 1006,          // shared progress bar
    kIdStatusLine = 1007,        // status line
    kIdLeftPanel = 1008,         // left information panel
    kIdRightPanel = 1009,        // right information panel
    kIdCompareToFile = 1010,     // "mit Datei vergleichen"
    kIdHelp = 1011,              // "Hilfe..."
    kIdInfo = 1012,              // "Info..."
    kIdQuit = 1013,              // "Beenden"
    kIdAutoLoadFrame = 1014,     // "Automatisches Dateiladen"
    kIdPathLabel = 1015,         // "Pfad:"
    kIdUpdateResultLine = 1016,  // result line of the previous update
    kIdDiagnosticLine = 1017,    // "b%u i%u", created hidden
    kIdDeviceList = 1018,        // device type list
    kIdDeviceLabel = 1019,       // "Gerät:"
    kIdDisconnect = 1020,        // "Trennen"
    kIdStopStart = 1021,         // "Stop" / "Start"
};

constexpr int kMainDialogTemplate = 102;
constexpr int kAboutDialogTemplate = 100;
constexpr int kMainMenu = 129;
constexpr int kMenuLanguageGerman = 32783;
constexpr int kMenuLanguageEnglish = 32784;
constexpr int kSysMenuInfoCommand = 16;
constexpr int kSysMenuInfoString = 101;
constexpr int kAppIcon = 128;
constexpr int kEngineTimerId = 1;

}  // namespace corlette
