#pragma once

#include <string>
#include <string_view>

#include "larkspan/engine/link_failure.h"
#include "larkspan/engine/text_table.h"
#include "platform/text/bilingual.h"

/// The command-line tool's own texts, filled with platform::FormatText ("%1", "%2", ... in order); the
/// device's failures use the window's texts instead. They are UTF-16 like the device's and become bytes only
/// on the console and in files.
namespace larkspan::cli::text {

using platform::Bilingual;

// %1 path
inline constexpr Bilingual kFileUnreadable{u"Datei nicht gefunden oder nicht lesbar: %1",
                                           u"File not found or not readable: %1"};
// %1 path
inline constexpr Bilingual kNotRegularFile{u"Keine gewöhnliche Datei: %1", u"Not a regular file: %1"};
// %1 path
inline constexpr Bilingual kWrongKindOfFile{
    u"Falsche Datei ausgewählt! %1 (erwartet *.spic32, MPFSImg2*.bin oder *.qvconf)",
    u"Wrong kind of file selected! %1 (expected *.spic32, MPFSImg2*.bin or *.qvconf)"};
// %1 path
inline constexpr Bilingual kInventoryUnreadable{u"Geräteliste nicht gefunden oder nicht lesbar: %1",
                                                u"Inventory not found or not readable: %1"};
// %1 path, %2 line, %3 what is wrong
inline constexpr Bilingual kInventoryLine{u"Geräteliste %1 Zeile %2: %3", u"inventory %1 line %2: %3"};
// what is wrong with a line of more than two fields
inline constexpr Bilingual kInventoryFields{u"mehr als zwei Felder; erwartet HOST[:PORT] [LOGIN]",
                                            u"more than two fields; expected HOST[:PORT] [LOGIN]"};
// %1 login; what is wrong with it
inline constexpr Bilingual kInventoryLogin{
    u"der Login \"%1\" ist länger als 31 Zeichen oder enthält ein Steuerzeichen",
    u"the login \"%1\" is longer than 31 characters or holds a control character"};
// %1 path, %2 line, %3 device
inline constexpr Bilingual kInventoryDuplicate{u"Geräteliste %1 Zeile %2: Gerät %3 steht doppelt darin",
                                               u"inventory %1 line %2: device %3 is listed twice"};
// %1 path
inline constexpr Bilingual kInventoryEmpty{u"Geräteliste %1 nennt kein Gerät",
                                           u"inventory %1 lists no device"};
// %1 path
inline constexpr Bilingual kInventoryTooLarge{u"Geräteliste %1 ist größer als 1 MiB",
                                              u"Inventory %1 is larger than 1 MiB"};
// %1 what was given, %2 what is wrong
inline constexpr Bilingual kHostMalformed{u"%1: %2", u"%1: %2"};
inline constexpr Bilingual kHostEmpty{u"kein Hostname und keine Adresse", u"no host name or address"};
inline constexpr Bilingual kHostTooLong{u"der Host ist länger als 63 Zeichen",
                                        u"the host is longer than 63 characters"};
// %1 the character
inline constexpr Bilingual kHostBadCharacter{
    u"der Host enthält \"%1\"; ein Hostname hat nur Buchstaben, Ziffern, \".\", \"-\" und \"_\"",
    u"the host holds \"%1\"; a host name has only letters, digits, \".\", \"-\" and \"_\""};
inline constexpr Bilingual kPortMissing{u"kein Port nach \":\"", u"no port after \":\""};
// %1 port text
inline constexpr Bilingual kPortNotNumber{u"der Port \"%1\" ist keine Zahl",
                                          u"the port \"%1\" is not a number"};
// %1 port text
inline constexpr Bilingual kPortOutOfRange{u"der Port %1 liegt nicht zwischen 1 und 65535",
                                           u"the port %1 is not from 1 to 65535"};
inline constexpr Bilingual kBracketUnclosed{u"\"[\" ohne \"]\"", u"\"[\" without \"]\""};
// %1 the text
inline constexpr Bilingual kNotIpv6{u"\"%1\" ist keine IPv6-Adresse (mit Port: [ADRESSE]:PORT)",
                                    u"\"%1\" is not an IPv6 address (with a port: [ADDRESS]:PORT)"};
// %1 the text
inline constexpr Bilingual kTextAfterBracket{u"nach \"]\" darf nur \":PORT\" folgen, nicht \"%1\"",
                                             u"after \"]\" only \":PORT\" may follow, not \"%1\""};
inline constexpr Bilingual kNoHost{
    u"Kein Gerät: bitte --host oder --hosts angeben (Larkspan.ini hier nennt kein IP_ADDR)",
    u"No device: give --host or --hosts (Larkspan.ini here names no IP_ADDR)"};
// %1 value, %2 what is wrong
inline constexpr Bilingual kSettingsHostMalformed{
    u"Larkspan.ini: IP_ADDR:%1 ist unbrauchbar: %2; bitte --host oder --hosts angeben",
    u"Larkspan.ini: IP_ADDR:%1 cannot be used: %2; give --host or --hosts"};
// %1 path
inline constexpr Bilingual kEmptyFile{u"Datei ist leer (0 Byte): %1; es würde nichts gesendet",
                                      u"File is empty (0 bytes): %1; nothing would be sent"};
// %1 what was given
inline constexpr Bilingual kLoginMalformed{u"--login %1: ein Login hat 1 bis 31 Zeichen und kein Leerzeichen",
                                           u"--login %1: a login has 1 to 31 characters and no blank"};
// %1 key, %2 value
inline constexpr Bilingual kSettingsMalformed{
    u"Larkspan.ini: %1%2 ist unbrauchbar; bitte auf der Befehlszeile angeben",
    u"Larkspan.ini: %1%2 cannot be used; give it on the command line"};
inline constexpr Bilingual kDownloadNeedsHost{
    u"Ein Download von mehreren Geräten braucht {host} im Dateinamen, z.B. backup-{host}.qvconf",
    u"A download for several devices needs {host} in the file name, e.g. backup-{host}.qvconf"};
// %1 path
inline constexpr Bilingual kDownloadTargetsCollide{
    u"Zwei Geräte würden dieselbe Datei %1 schreiben; bitte {port} in den Dateinamen aufnehmen",
    u"Two devices would write the same file %1; add {port} to the file name"};
// %1 folder
inline constexpr Bilingual kFolderUnwritable{u"Ordner nicht gefunden oder nicht beschreibbar: %1",
                                             u"Folder not found or not writable: %1"};
inline constexpr Bilingual kNoPassword{
    u"Kein Passwort: bitte --password-file PFAD oder die Variable LARKSPAN_PASSWORD verwenden, oder am "
    u"Terminal starten, um gefragt zu werden",
    u"No password: use --password-file PATH or the variable LARKSPAN_PASSWORD, or run on a terminal to be "
    u"asked"};
// %1 path
inline constexpr Bilingual kPasswordFileUnreadable{u"Passwortdatei nicht gefunden oder nicht lesbar: %1",
                                                   u"Password file not found or not readable: %1"};
// %1 limit
inline constexpr Bilingual kPasswordTooLong{u"Das Passwort ist länger als %1 Zeichen",
                                            u"The password is longer than %1 characters"};
// %1 which character (counted from 1)
inline constexpr Bilingual kPasswordNotInCodePage{
    u"Das Passwort kann nicht gesendet werden: sein Zeichen %1 ist nicht in der Codepage der Geräte "
    u"(Windows-1252, westeuropäisch)",
    u"The password cannot be sent: its character %1 is not in the devices' code page (Windows-1252, Western "
    u"European)"};
// %1 path, %2 seconds
inline constexpr Bilingual kPasswordPipeSilent{u"Passwortdatei %1 lieferte binnen %2 s keine Zeile",
                                               u"Password file %1 gave no line within %2 s"};
inline constexpr Bilingual kPasswordPrompt{u"Passwort: ", u"Password: "};
// a device whose transfer the user stopped
inline constexpr Bilingual kStopped{u"Vom Benutzer abgebrochen!", u"Stopped by the user!"};
// the exchange ended without a box of its own
inline constexpr Bilingual kTransferNotEnded{u"Das Gerät hat die Übertragung nicht angenommen!",
                                             u"The device did not accept the transfer!"};
// the first Ctrl+C
inline constexpr Bilingual kStopping{u"Abbruch nach den laufenden Seiten; erneut Strg+C beendet sofort.",
                                     u"Stopping after the running pages; Ctrl+C again ends at once."};
// %1 devices, %2 ok, %3 failed
inline constexpr Bilingual kSummary{u"%1 Geräte: %2 ok, %3 fehlgeschlagen", u"%1 devices: %2 ok, %3 failed"};
// %1 devices
inline constexpr Bilingual kNotStarted{u"Abgebrochen: %1 Geräte nicht begonnen",
                                       u"Interrupted: %1 devices not started"};
// %1 path
inline constexpr Bilingual kReportFailed{u"Bericht konnte nicht geschrieben werden: %1",
                                         u"Report could not be written: %1"};

// why a device failed, in a few words after the window's text
inline constexpr Bilingual kCauseLookupFailed{u"Namensauflösung gescheitert", u"look-up failed"};
inline constexpr Bilingual kCauseRefused{u"Verbindung abgewiesen", u"connection refused"};
inline constexpr Bilingual kCauseUnreachable{u"kein Weg zum Gerät", u"no route to the device"};
inline constexpr Bilingual kCauseTimedOut{u"Zeitüberschreitung", u"time-out"};
inline constexpr Bilingual kCauseClosedByDevice{u"vom Gerät geschlossen", u"closed by the device"};
inline constexpr Bilingual kCauseBroken{u"Verbindung abgebrochen", u"connection broken"};

}  // namespace larkspan::cli::text

namespace larkspan::cli {

/// Why a device failed, in a few words ("time-out"); empty for None and Stopped, whose texts say it already.
std::u16string causeText(Language language, LinkFailure cause);

/// English unless `requested` is "de", or nothing is requested and the locale variables name German.
Language chooseLanguage(std::string_view requested);

}  // namespace larkspan::cli
