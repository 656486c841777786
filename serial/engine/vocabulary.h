#pragma once

// Every run-time text of the program in German and English, in one place. A text is chosen by the
// language flag at the moment it is written (CCorletteDlg::Say).
namespace corlette {

struct Bilingual {
    const char16_t* german;
    const char16_t* english;
};

namespace text {

// Fixed controls that the language switch rewrites.
inline constexpr Bilingual kDeviceLabel{u"Gerät:", u"Device:"};
inline constexpr Bilingual kAutoLoadFrame{u"Automatisches Dateiladen", u"Auto-Load"};
inline constexpr Bilingual kPathLabel{u"Pfad:", u"Path:"};
inline constexpr Bilingual kNoFileChosen{u"keine Datei spezifiziert (Auto-Load aus)",
                                         u"no file path chosen (Auto-Load off)"};
inline constexpr Bilingual kAutoLoadOn{u"Auto-Load an", u"Auto-Load on"};
inline constexpr Bilingual kAutoLoadOff{u"Auto-Load aus", u"Auto-Load off"};
inline constexpr Bilingual kFirmwareToFile{u"Firmware -> Datei", u"Firmware -> File"};
inline constexpr Bilingual kCompareToFile{u"mit Datei vergleichen", u"Compare to File"};
inline constexpr Bilingual kHelpButton{u"Hilfe...", u"Help..."};
inline constexpr Bilingual kQuitButton{u"Beenden", u"Quit"};
inline constexpr Bilingual kDisconnectButton{u"Trennen", u"Disconnect"};
inline constexpr Bilingual kNoActiveDevice{u"Kein aktives Gerät angeschlossen!",
                                           u"No active device is connected!"};

// Status line 1007.
inline constexpr Bilingual kStatusSearching{u"Suche nach Gerät", u"searching for device"};
inline constexpr Bilingual kStatusConnected{u"Gerät angeschlossen und bereit", u"device connected and ready"};
inline constexpr Bilingual kStatusLoadingToFlash{u"Lade Software auf Flash", u"copying software to flash"};
inline constexpr Bilingual kStatusCopyingToChip{u"Kopiere von Flash auf Chip",
                                                u"copying flash memory to chip"};
inline constexpr Bilingual kStatusLoading{u"Lade Software", u"copying software"};
inline constexpr Bilingual kStatusReadout{u"Firmware wird ausgelesen", u"readout software"};
inline constexpr Bilingual kStatusVerify{u"Vergleiche Datei mit Firmware (im Flash)",
                                         u"compare file to firmware (in flash)"};
inline constexpr Bilingual kStatusStopped{u"STOP - Port deaktiviert", u"STOP - Port deactivated"};

// Message-box captions (a box without a caption shows the application's name).
inline constexpr Bilingual kCaptionCompatibility{u"Kompatibilität", u"Compatibility"};
inline constexpr Bilingual kCaptionError{u"Fehler", u"Error"};
inline constexpr Bilingual kCaptionComparison{u"Software-Vergleich", u"Software Comparison"};
inline constexpr Bilingual kCaptionHelp{u"Hilfe: Bootloader für QV-Geräte",
                                        u"Help: Bootloader for QV devices"};

// Engine messages.
inline constexpr Bilingual kPortNotAvailable{u"Port ist nicht verfügbar!", u"Port is not available!"};
inline constexpr Bilingual kWaitForProcess{u"Bitte warten Sie zunächst das Ende des laufenden Prozesses ab.",
                                           u"Please wait for the ongoing process to finish."};

// Texts of the firmware transfer, the file choice and the help and info dialogs join here.

}  // namespace text
}  // namespace corlette
