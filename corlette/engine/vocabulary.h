#pragma once

#include "platform/text/bilingual.h"

// Every run-time text of the program in German and English, in one place. A text is chosen by the
// language flag at the moment it is written (CCorletteDlg::Say).
namespace corlette {

using platform::Bilingual;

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
// A load, readout or compare that the port went away under (an adapter pulled out): it ended as a failure.
inline constexpr Bilingual kLoadPortLost{
    u"Der Port ist während des Ladens weggefallen. Es wurde nichts auf den Chip kopiert.",
    u"The port went away during the load. Nothing was copied into the chip."};
inline constexpr Bilingual kLoadPortLostAfterCopy{
    u"Der Port ist während des Ladens weggefallen, nach dem Kopierbefehl: das Gerät hat die neue Firmware "
    u"womöglich schon.",
    u"The port went away during the load, after the copy command: the device may already hold the new "
    u"firmware."};
inline constexpr Bilingual kChunkLoadPortLost{
    u"Der Port ist während des Ladens weggefallen. Das Gerät hat die Datei nicht vollständig erhalten.",
    u"The port went away during the load. The device did not receive the whole file."};
inline constexpr Bilingual kReadoutPortLost{
    u"Der Port ist während des Auslesens weggefallen. Die Zieldatei bleibt unverändert:\n",
    u"The port went away during the readout. The target file was left as it was:\n"};
inline constexpr Bilingual kComparePortLost{
    u"Der Port ist während des Vergleichs weggefallen. Es gibt kein Ergebnis.",
    u"The port went away during the compare. There is no result."};
/// Follows kPortNotAvailable when the user may not open the port: %1 the port, %2 the group that owns it.
inline constexpr Bilingual kPortAccessDenied{
    u"Dieser Benutzer darf %1 nicht öffnen. Unter Linux dürfen das die Mitglieder der Gruppe, der das Gerät "
    u"gehört, hier \"%2\": den Benutzer in diese Gruppe aufnehmen (sudo usermod -aG %2 $USER) und neu "
    u"anmelden.",
    u"This user may not open %1. On Linux the members of the group that owns the device may, here \"%2\": "
    u"add the user to that group (sudo usermod -aG %2 $USER) and log in again."};
/// Follows kPortNotAvailable when only the node's owner may open it (no group may): %1 the port, %2 the owner.
inline constexpr Bilingual kPortOwnerOnly{
    u"Dieser Benutzer darf %1 nicht öffnen. Nur \"%2\" darf das Gerät öffnen, keine Gruppe: ein Administrator "
    u"kann es freigeben (etwa mit einer udev-Regel).",
    u"This user may not open %1. Only \"%2\" may open the device, no group may: an administrator can grant "
    u"access (with a udev rule, say)."};
// Esc or the close box while a readout runs: OK stops it, and the program ends.
inline constexpr Bilingual kStopReadoutQuestion{
    u"Das Auslesen läuft noch. Soll es abgebrochen werden?\n\nEine vorhandene Datei bleibt unverändert; die "
    u"bis dahin empfangenen Bytes kommen in eine Datei mit der Endung \".partial\" daneben.",
    u"The readout is still running. Do you want to stop it?\n\nAn existing file is left as it was; the bytes "
    u"received so far go to a file ending in \".partial\" beside it."};
inline constexpr Bilingual kWaitForProcess{u"Bitte warten Sie zunächst das Ende des laufenden Prozesses ab.",
                                           u"Please wait for the ongoing process to finish."};

// Firmware transfer: compatibility question, load, readout and verify results.
inline constexpr Bilingual kCompatibilityQuestion{
    u"Die Datei ist offensichtlich nicht mit dem angeschlossenen Gerät kompatibel.\nSoll die Software "
    u"dennoch geladen werden?",
    u"This file is obviously incompatible to the connected device.\nDo you still wish to transfer the "
    u"software?"};
inline constexpr Bilingual kLoadNotStarted{u"Load der Datei konnte nicht gestartet werden.",
                                           u"Loading of the file could not be initiated."};
inline constexpr Bilingual kLoadLengthError{
    u"Laden der Software fehlerhaft.\n\nDie geladene Datei hat keine gültige Länge oder die Übertragung "
    u"wurde vorzeitig unterbrochen.",
    u"The copied file has no valid length or the transfer was interrupted."};
// Formatted with the packets, then the rest bytes; the target path follows the text.
inline constexpr Bilingual kReadoutErroneous{
    u"Fehler beim Auslesen der Datei!\n\n%1 Pakete à 512 Bytes + %2 Rest-Bytes empfangen\n\n\nSpeicherort:\n",
    u"File readout erroneous!\n\n%1 packets à 512 bytes + %2 additional bytes received.\n\n\nSave Folder:\n"};
inline constexpr Bilingual kReadoutNeverEnds{
    u"Das Gerät sendet ohne Ende; das Auslesen wurde nach %1 Bytes abgebrochen.\n\nSpeicherort:\n",
    u"The device kept sending without end; the readout was stopped after %1 bytes.\n\nSave Folder:\n"};
// The target path follows each of these two; the old file, if any, is left as it was.
inline constexpr Bilingual kReadoutNothingReceived{
    u"Fehler beim Auslesen der Datei!\n\nDas Gerät hat nichts gesendet. Eine vorhandene Datei bleibt "
    u"unverändert.\n\n\nSpeicherort:\n",
    u"File readout erroneous!\n\nThe device sent nothing. An existing file is left as it was.\n\n\nSave "
    u"Folder:\n"};
// %1: the bytes received; %2: the span in seconds the device took for far fewer than the line carries.
inline constexpr Bilingual kReadoutTooSlow{
    u"Das Gerät sendet viel langsamer, als die Leitung überträgt (weniger als ein Zehntel in %2 s); das "
    u"Auslesen wurde nach %1 Bytes abgebrochen.\n\nSpeicherort:\n",
    u"The device sends far slower than the line carries (less than a tenth in %2 s); the readout was stopped "
    u"after %1 bytes.\n\nSave Folder:\n"};
// The target path follows; the old file, if any, is left as it was.
inline constexpr Bilingual kReadoutNotWritten{
    u"Die ausgelesene Firmware konnte nicht vollständig in die Datei geschrieben werden (Datenträger voll?). "
    u"Eine vorhandene Datei bleibt unverändert.\n\nSpeicherort:\n",
    u"The firmware read out could not be written to the file completely (disk full?). An existing file is "
    u"left unchanged.\n\nSave Folder:\n"};
// Follow an erroneous or endless readout's text and its target path; the path of the kept bytes follows.
inline constexpr Bilingual kReadoutPartialKept{
    u"\n\nNur eine vollständige Firmware ersetzt die Datei. Die empfangenen Bytes stehen in:\n",
    u"\n\nOnly a complete firmware replaces the file. The bytes received are in:\n"};
inline constexpr Bilingual kReadoutPartialNotWritten{
    u"\n\nNur eine vollständige Firmware ersetzt die Datei. Die empfangenen Bytes konnten nicht gespeichert "
    u"werden (Datenträger voll?):\n",
    u"\n\nOnly a complete firmware replaces the file. The bytes received could not be saved (disk full?):\n"};
inline constexpr Bilingual kReadoutReceived{u"Datei empfangen: %1 Pakete à 512 Bytes\n\nSpeicherort:\n",
                                            u"File received: %1 packets à 512 bytes\n\nSave Folder:\n"};
// The compare path goes between the two halves.
inline constexpr Bilingual kCompareDiffersBegin{u"Die Datei (", u"The selected file ("};
inline constexpr Bilingual kCompareDiffersEnd{u") stimmt nicht mit der Software im Flash überein.\n\n\n",
                                              u") does not match the software in the flash memory.\n\n\n"};
inline constexpr Bilingual kCompareMatchesBegin{u"Die Datei (", u"The selected file ("};
inline constexpr Bilingual kCompareMatchesEnd{u") und Software im Flash sind identisch.",
                                              u") matches the software in the flash memory."};
inline constexpr Bilingual kCompareIncomplete{
    u") wurde vom Gerät nicht zu Ende verglichen; es kam kein Ergebnis.",
    u") was not compared to the end by the device; no result arrived."};
// The compare path follows.
inline constexpr Bilingual kCompareInvalidLength{
    u"Die Datei hat keine gültige Länge (ein Vielfaches von 512 Bytes, nicht leer) und wurde nicht "
    u"verglichen:\n",
    u"The file has no valid length (a multiple of 512 bytes, not empty) and was not compared:\n"};
// The path follows each of these texts.
inline constexpr Bilingual kFileCannotBeOpened{u"Die Datei kann nicht geöffnet werden:\n",
                                               u"The file cannot be opened:\n"};
inline constexpr Bilingual kFileCannotBeCreated{u"Die Datei kann nicht angelegt werden:\n",
                                                u"The file cannot be created:\n"};
inline constexpr Bilingual kMakeNotReady{
    u"Das Gerät hat das Auslesen nicht vorbereitet (keine Meldung \"Make beendet\"). Die Firmware wurde "
    u"nicht ausgelesen.",
    u"The device did not get ready for the readout (no \"Make beendet\" report). The firmware was not read "
    u"out."};

// File choice: dialog filters (row 0 replaces "ZEZ" by "PIC32" and "*.sx" by "*.spic32").
inline constexpr Bilingual kAutoLoadFilter{u"ZEZ Software (*.sx) |*.sx|Alle Dateien (*.*) |*.*||",
                                           u"ZEZ Software (*.sx) |*.sx|All Files (*.*) |*.*||"};
inline constexpr Bilingual kFirmwareFilter{u"ZEZ Software (*.sx) |*.sx||", u"ZEZ Software (*.sx) |*.sx||"};

// Serial link and information display.
inline constexpr Bilingual kInternalBootloader{u"Interner Bootloader im Gerät:",
                                               u"Internal bootloader of the device:"};
inline constexpr Bilingual kStartButton{u"Start", u"Start"};
inline constexpr Bilingual kStopButton{u"Stop", u"Stop"};
inline constexpr char16_t kPreviousUpdateSuccessful[] = u"Previous update of firmware was successful.";
inline constexpr char16_t kPreviousUpdateErroneous[] =
    u"Previous update of firmware was erroneous. Error code: ";
inline constexpr char16_t kNoFirmwareLoadedEnglish[] = u"Firmware in Flash:\rNo firmware loaded.";

// Help text (button "Hilfe..." / "Help..."); its caption is kCaptionHelp.
inline constexpr Bilingual kHelpText{
    u"Sobald eine Software-Datei im Feld \"Automatisches Laden\" ausgewählt\n"
    u"ist, wird ein über die Schnittstelle erkanntes, passendes Gerät\n"
    u"automatisch mit dieser Software bespielt.\n"
    u"Die Erkennung der Geräte geschieht ebenfalls automatisch, wenn\n"
    u"diese beim Gerätestart über einen verfügbaren COM-Port\n"
    u"angeschlossen sind.\n"
    u"Sollte die Erkennung nicht funktionieren, stellen Sie sicher, dass\n"
    u"der richtige COM-Port ausgewählt ist und wählen Sie ihn ggf. in\n"
    u"der linken Box neu an bzw. trennen Sie das angeschlossene Gerät kurz\n"
    u"von der Stromversorgung.",
    u"If a software file is specified in the \"Auto-Load\" panel, this file\n"
    u"is automatically transferred to a device that is connected via the\n"
    u"RS232 interface.\n"
    u"The devices are detected automatically at power-on, if they are\n"
    u"connected via the chosen COM port.\n"
    u"If a device is not recognized immediately, please check if the proper\n"
    u"COM port is chosen and/or select it once more from the box at the left.\n"
    u"Then try again to disconnect and reconnect the device's power supply."};

// Texts of the firmware transfer, the file choice and the help and info dialogs join here.

}  // namespace text
}  // namespace corlette
