#include "larkspan/cli/cli_texts.h"

#include <cstdlib>
#include <string_view>

#include "larkspan/cli/shell_texts.h"
#include "platform/text.h"

namespace larkspan::cli {

namespace {

struct Pair {
    const char* english;
    const char* german;
};

Pair pairFor(CliText which)
{
    switch (which) {
        case CliText::FileUnreadable:
            return {"File not found or not readable: %1", "Datei nicht gefunden oder nicht lesbar: %1"};
        case CliText::NotRegularFile:
            return {"Not a regular file: %1", "Keine gewoehnliche Datei: %1"};
        case CliText::WrongKindOfFile:
            return {"Wrong kind of file selected! %1 (expected *.spic32, MPFSImg2*.bin or *.qvconf)",
                    "Falsche Datei ausgewaehlt! %1 (erwartet *.spic32, MPFSImg2*.bin oder *.qvconf)"};
        case CliText::InventoryUnreadable:
            return {"Inventory not found or not readable: %1",
                    "Geraeteliste nicht gefunden oder nicht lesbar: %1"};
        case CliText::InventoryLine:
            return {"inventory %1 line %2: %3", "Geraeteliste %1 Zeile %2: %3"};
        case CliText::InventoryFields:
            return {"more than two fields; expected HOST[:PORT] [LOGIN]",
                    "mehr als zwei Felder; erwartet HOST[:PORT] [LOGIN]"};
        case CliText::InventoryLogin:
            return {"the login \"%1\" is longer than 31 characters or holds a control character",
                    "der Login \"%1\" ist laenger als 31 Zeichen oder enthaelt ein Steuerzeichen"};
        case CliText::InventoryDuplicate:
            return {"inventory %1 line %2: device %3 is listed twice",
                    "Geraeteliste %1 Zeile %2: Geraet %3 steht doppelt darin"};
        case CliText::InventoryEmpty:
            return {"inventory %1 lists no device", "Geraeteliste %1 nennt kein Geraet"};
        case CliText::HostMalformed:
            return {"%1: %2", "%1: %2"};
        case CliText::HostEmpty:
            return {"no host name or address", "kein Hostname und keine Adresse"};
        case CliText::HostTooLong:
            return {"the host is longer than 63 characters", "der Host ist laenger als 63 Zeichen"};
        case CliText::HostBadCharacter:
            return {"the host holds \"%1\"; a host name has only letters, digits, \".\", \"-\" and \"_\"",
                    "der Host enthaelt \"%1\"; ein Hostname hat nur Buchstaben, Ziffern, \".\", \"-\" und "
                    "\"_\""};
        case CliText::PortMissing:
            return {"no port after \":\"", "kein Port nach \":\""};
        case CliText::PortNotNumber:
            return {"the port \"%1\" is not a number", "der Port \"%1\" ist keine Zahl"};
        case CliText::PortOutOfRange:
            return {"the port %1 is not from 1 to 65535", "der Port %1 liegt nicht zwischen 1 und 65535"};
        case CliText::BracketUnclosed:
            return {"\"[\" without \"]\"", "\"[\" ohne \"]\""};
        case CliText::NotIpv6:
            return {"\"%1\" is not an IPv6 address (with a port: [ADDRESS]:PORT)",
                    "\"%1\" ist keine IPv6-Adresse (mit Port: [ADRESSE]:PORT)"};
        case CliText::TextAfterBracket:
            return {"after \"]\" only \":PORT\" may follow, not \"%1\"",
                    "nach \"]\" darf nur \":PORT\" folgen, nicht \"%1\""};
        case CliText::HostQuoted:
            return {kQuotedHostEnglish, kQuotedHostGerman};
        case CliText::NoHost:
            return {"No device: give --host or --hosts (Larkspan.ini here names no IP_ADDR)",
                    "Kein Geraet: bitte --host oder --hosts angeben (Larkspan.ini hier nennt kein IP_ADDR)"};
        case CliText::SettingsHostMalformed:
            return {"Larkspan.ini: IP_ADDR:%1 cannot be used: %2; give --host or --hosts",
                    "Larkspan.ini: IP_ADDR:%1 ist unbrauchbar: %2; bitte --host oder --hosts angeben"};
        case CliText::EmptyFile:
            return {"File is empty (0 bytes): %1; nothing would be sent",
                    "Datei ist leer (0 Byte): %1; es wuerde nichts gesendet"};
        case CliText::LoginMalformed:
            return {"--login %1: a login has 1 to 31 characters and no blank",
                    "--login %1: ein Login hat 1 bis 31 Zeichen und kein Leerzeichen"};
        case CliText::InventoryTooLarge:
            return {"Inventory %1 is larger than 1 MiB", "Geraeteliste %1 ist groesser als 1 MiB"};
        case CliText::SettingsMalformed:
            return {"Larkspan.ini: %1%2 cannot be used; give it on the command line",
                    "Larkspan.ini: %1%2 ist unbrauchbar; bitte auf der Befehlszeile angeben"};
        case CliText::DownloadNeedsHost:
            return {
                "A download for several devices needs {host} in the file name, e.g. backup-{host}.qvconf",
                "Ein Download von mehreren Geraeten braucht {host} im Dateinamen, z.B. backup-{host}.qvconf"};
        case CliText::DownloadTargetsCollide:
            return {
                "Two devices would write the same file %1; add {port} to the file name",
                "Zwei Geraete wuerden dieselbe Datei %1 schreiben; bitte {port} in den Dateinamen aufnehmen"};
        case CliText::FolderUnwritable:
            return {"Folder not found or not writable: %1",
                    "Ordner nicht gefunden oder nicht beschreibbar: %1"};
        case CliText::NoPassword:
            return {
                "No password: use --password-file PATH or the variable LARKSPAN_PASSWORD, or run on a "
                "terminal to be asked",
                "Kein Passwort: bitte --password-file PFAD oder die Variable LARKSPAN_PASSWORD verwenden, "
                "oder am Terminal starten, um gefragt zu werden"};
        case CliText::PasswordFileUnreadable:
            return {"Password file not found or not readable: %1",
                    "Passwortdatei nicht gefunden oder nicht lesbar: %1"};
        case CliText::PasswordTooLong:
            return {"The password is longer than %1 characters", "Das Passwort ist laenger als %1 Zeichen"};
        case CliText::PasswordNotInCodePage:
            return {"The password cannot be sent: its character %1 is not in the devices' code page "
                    "(Windows-1252, Western European)",
                    "Das Passwort kann nicht gesendet werden: sein Zeichen %1 ist nicht in der Codepage der "
                    "Geraete (Windows-1252, westeuropaeisch)"};
        case CliText::PasswordPipeSilent:
            return {"Password file %1 gave no line within %2 s",
                    "Passwortdatei %1 lieferte binnen %2 s keine Zeile"};
        case CliText::PasswordPrompt:
            return {"Password: ", "Passwort: "};
        case CliText::Stopped:
            return {"Stopped by the user!", "Vom Benutzer abgebrochen!"};
        case CliText::TransferNotEnded:
            return {"The device did not accept the transfer!",
                    "Das Geraet hat die Uebertragung nicht angenommen!"};
        case CliText::Stopping:
            return {"Stopping after the running pages; Ctrl+C again ends at once.",
                    "Abbruch nach den laufenden Seiten; erneut Strg+C beendet sofort."};
        case CliText::Summary:
            return {"%1 devices: %2 ok, %3 failed", "%1 Geraete: %2 ok, %3 fehlgeschlagen"};
        case CliText::NotStarted:
            return {"Interrupted: %1 devices not started", "Abgebrochen: %1 Geraete nicht begonnen"};
        case CliText::ReportFailed:
            return {"Report could not be written: %1", "Bericht konnte nicht geschrieben werden: %1"};
        case CliText::CauseLookupFailed:
            return {"look-up failed", "Namensaufloesung gescheitert"};
        case CliText::CauseRefused:
            return {"connection refused", "Verbindung abgewiesen"};
        case CliText::CauseUnreachable:
            return {"no route to the device", "kein Weg zum Geraet"};
        case CliText::CauseTimedOut:
            return {"time-out", "Zeitueberschreitung"};
        case CliText::CauseClosedByDevice:
            return {"closed by the device", "vom Geraet geschlossen"};
        case CliText::CauseBroken:
            return {"connection broken", "Verbindung abgebrochen"};
    }
    return {"", ""};
}

bool localeIsGerman()
{
    // the POSIX order: LC_ALL overrides LC_MESSAGES, which overrides LANG
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return std::string_view(value).substr(0, 2) == "de";
        }
    }
    return false;
}

}  // namespace

std::u16string cliText(Language language, CliText which)
{
    const Pair pair = pairFor(which);
    return platform::Utf8ToUtf16(language == Language::English ? pair.english : pair.german);
}

std::u16string cliText(Language language, CliText which, std::initializer_list<std::u16string_view> args)
{
    return platform::FormatText(cliText(language, which), args);
}

std::u16string causeText(Language language, LinkFailure cause)
{
    switch (cause) {
        case LinkFailure::None:
        case LinkFailure::Stopped:
            return {};
        case LinkFailure::LookupFailed:
            return cliText(language, CliText::CauseLookupFailed);
        case LinkFailure::Refused:
            return cliText(language, CliText::CauseRefused);
        case LinkFailure::Unreachable:
            return cliText(language, CliText::CauseUnreachable);
        case LinkFailure::TimedOut:
            return cliText(language, CliText::CauseTimedOut);
        case LinkFailure::ClosedByDevice:
            return cliText(language, CliText::CauseClosedByDevice);
        case LinkFailure::Broken:
            return cliText(language, CliText::CauseBroken);
    }
    return {};
}

Language chooseLanguage(std::string_view requested)
{
    if (!requested.empty()) {
        return requested == "de" ? Language::German : Language::English;
    }
    return localeIsGerman() ? Language::German : Language::English;
}

}  // namespace larkspan::cli
