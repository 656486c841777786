#pragma once

#include "corlette/engine/vocabulary.h"

// Texts of the command-line front end that the dialog has no counterpart for. The engine's own texts (boxes,
// status line, panels) come through unchanged.
namespace corlette::cli::text {

// %1: the wait in seconds.
inline constexpr Bilingual kNoDevice{u"Kein Gerät hat sich innerhalb von %1 s im Bootloader gemeldet.",
                                     u"No device answered in its bootloader within %1 s."};
inline constexpr Bilingual kNoIdentification{
    u"Das Gerät hat seine Kennung nicht gemeldet; es wurde nichts übertragen.",
    u"The device did not report its identification; nothing was transferred."};
inline constexpr Bilingual kVerifyNotStarted{u"Das Gerät hat den Vergleich nicht gestartet.",
                                             u"The device did not start the comparison."};
inline constexpr Bilingual kNoEnd{u"Die Übertragung kam nicht zu Ende.",
                                  u"The transfer did not come to an end."};
// The port went away (an adapter pulled out) while the command waited for its device or talked to it.
inline constexpr Bilingual kPortWentAway{u"Der Port ist weggefallen (Adapter abgezogen?).",
                                         u"The port went away (adapter unplugged?)."};
inline constexpr Bilingual kInterrupted{u"abgebrochen (Strg+C)", u"interrupted (Ctrl+C)"};
// Stopped once the copy command had gone out: the chip may already be programmed.
inline constexpr Bilingual kInterruptedAfterCopy{
    u"abgebrochen (Strg+C) nach dem Kopierbefehl: das Gerät hat die neue Firmware womöglich schon",
    u"interrupted (Ctrl+C) after the copy command: the device may already hold the new firmware"};
// A PIC32 load whose copy into the chip the device did not confirm with its menu (it may have gone away).
inline constexpr Bilingual kUnconfirmed{u"kopiert, vom Gerät nicht bestätigt",
                                        u"copied, not confirmed by the device"};
// %1: the code the device's menu reports for the copy into the chip.
inline constexpr Bilingual kUpdateFailed{u"Das Gerät meldet das Update als fehlerhaft, Fehlercode %1",
                                         u"The device reports the update as erroneous, error code %1"};
// %1: the path, %2: the system's reason.
inline constexpr Bilingual kPortCannotOpen{u"Port ist nicht verfügbar: %1 (%2)",
                                           u"Port is not available: %1 (%2)"};
// Reasons why a port cannot be opened (the %2 above).
inline constexpr Bilingual kPortHeld{u"ein anderes Programm benutzt ihn", u"another program holds it"};
inline constexpr Bilingual kPortNoPermission{u"keine Berechtigung", u"permission denied"};
inline constexpr Bilingual kPortNotSerial{u"keine serielle Schnittstelle", u"not a serial line"};
inline constexpr Bilingual kPortOpenFailed{u"lässt sich nicht öffnen", u"cannot be opened"};

}  // namespace corlette::cli::text

namespace corlette::cli::text {

// Checks of the command line (the command's name leads each message).
// %1: the port given, %2: the ports that are there.
inline constexpr Bilingual kUnknownPort{u"unbekannter Port: %1 (vorhanden: %2)",
                                        u"unknown port: %1 (ports present: %2)"};
inline constexpr Bilingual kUnknownPortNoneThere{u"unbekannter Port: %1 (kein serieller Port vorhanden)",
                                                 u"unknown port: %1 (no serial port is present)"};
inline constexpr Bilingual kOnePort{u"dieser Befehl arbeitet an einem Port",
                                    u"this command works on one port"};
inline constexpr Bilingual kPortTwice{u"Port zweimal angegeben: %1", u"port given twice: %1"};
inline constexpr Bilingual kUnknownDevice{u"unbekanntes Gerät: %1 (0 bis 3 oder: %2)",
                                          u"unknown device: %1 (0 to 3 or one of: %2)"};
inline constexpr Bilingual kPic32Only{u"Auslesen und Vergleichen gibt es nur für das Gerät %1 (0).",
                                      u"readout and verify exist for the device %1 (0) only."};
inline constexpr Bilingual kCountNeedsWatch{u"--count gilt nur mit --watch",
                                            u"--count applies with --watch only"};
// %1: the path, %2: its size.
inline constexpr Bilingual kFileEmpty{u"Die Datei ist leer: %1", u"The file is empty: %1"};
inline constexpr Bilingual kFileNotBlocks{
    u"Die Datei hat keine gültige Länge: %1 (%2 Bytes; ein Abbild besteht aus ganzen Blöcken zu 512 Bytes)",
    u"The file has no valid length: %1 (%2 bytes; an image is made of whole 512-byte blocks)"};
inline constexpr Bilingual kNoFolder{u"Der Ordner existiert nicht: %1", u"The folder does not exist: %1"};
inline constexpr Bilingual kFolderNotWritable{u"In den Ordner kann nicht geschrieben werden: %1",
                                              u"The folder cannot be written to: %1"};
// A FIFO or a device would block or never end; only a regular file is read or replaced.
inline constexpr Bilingual kNotRegularFile{u"Das ist keine gewöhnliche Datei: %1",
                                           u"This is not a regular file: %1"};
inline constexpr Bilingual kReportIsFolder{u"Der Bericht kann kein Ordner sein: %1",
                                           u"The report cannot be a folder: %1"};

}  // namespace corlette::cli::text
