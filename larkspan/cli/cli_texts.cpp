#include "larkspan/cli/cli_texts.h"

#include <cstdlib>
#include <string_view>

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
            return {"File not found or not readable: %s", "Datei nicht gefunden oder nicht lesbar: %s"};
        case CliText::NotRegularFile:
            return {"Not a regular file: %s", "Keine gewoehnliche Datei: %s"};
        case CliText::WrongKindOfFile:
            return {"Wrong kind of file selected! %s (expected *.spic32, MPFSImg2*.bin or *.qvconf)",
                    "Falsche Datei ausgewaehlt! %s (erwartet *.spic32, MPFSImg2*.bin oder *.qvconf)"};
        case CliText::InventoryUnreadable:
            return {"Inventory not found or not readable: %s",
                    "Geraeteliste nicht gefunden oder nicht lesbar: %s"};
        case CliText::InventoryLine:
            return {"inventory %s line %d: %s", "Geraeteliste %s Zeile %d: %s"};
        case CliText::InventoryFields:
            return {"more than two fields; expected HOST[:PORT] [LOGIN]",
                    "mehr als zwei Felder; erwartet HOST[:PORT] [LOGIN]"};
        case CliText::InventoryLogin:
            return {"the login \"%s\" is longer than 31 characters or holds a control character",
                    "der Login \"%s\" ist laenger als 31 Zeichen oder enthaelt ein Steuerzeichen"};
        case CliText::InventoryDuplicate:
            return {"inventory %s line %d: device %s is listed twice",
                    "Geraeteliste %s Zeile %d: Geraet %s steht doppelt darin"};
        case CliText::InventoryEmpty:
            return {"inventory %s lists no device", "Geraeteliste %s nennt kein Geraet"};
        case CliText::HostMalformed:
            return {"%s: %s", "%s: %s"};
        case CliText::HostEmpty:
            return {"no host name or address", "kein Hostname und keine Adresse"};
        case CliText::HostTooLong:
            return {"the host is longer than 63 characters", "der Host ist laenger als 63 Zeichen"};
        case CliText::HostBadCharacter:
            return {"the host holds \"%s\"; a host name has only letters, digits, \".\", \"-\" and \"_\"",
                    "der Host enthaelt \"%s\"; ein Hostname hat nur Buchstaben, Ziffern, \".\", \"-\" und "
                    "\"_\""};
        case CliText::PortMissing:
            return {"no port after \":\"", "kein Port nach \":\""};
        case CliText::PortNotNumber:
            return {"the port \"%s\" is not a number", "der Port \"%s\" ist keine Zahl"};
        case CliText::PortOutOfRange:
            return {"the port %s is not from 1 to 65535", "der Port %s liegt nicht zwischen 1 und 65535"};
        case CliText::BracketUnclosed:
            return {"\"[\" without \"]\"", "\"[\" ohne \"]\""};
        case CliText::NotIpv6:
            return {"\"%s\" is not an IPv6 address (with a port: [ADDRESS]:PORT)",
                    "\"%s\" ist keine IPv6-Adresse (mit Port: [ADRESSE]:PORT)"};
        case CliText::TextAfterBracket:
            return {"after \"]\" only \":PORT\" may follow, not \"%s\"",
                    "nach \"]\" darf nur \":PORT\" folgen, nicht \"%s\""};
        case CliText::NoHost:
            return {"No device: give --host or --hosts (Larkspan.ini here names no IP_ADDR)",
                    "Kein Geraet: bitte --host oder --hosts angeben (Larkspan.ini hier nennt kein IP_ADDR)"};
        case CliText::SettingsHostMalformed:
            return {"Larkspan.ini: IP_ADDR:%s cannot be used: %s; give --host or --hosts",
                    "Larkspan.ini: IP_ADDR:%s ist unbrauchbar: %s; bitte --host oder --hosts angeben"};
        case CliText::EmptyFile:
            return {"File is empty (0 bytes): %s; nothing would be sent",
                    "Datei ist leer (0 Byte): %s; es wuerde nichts gesendet"};
        case CliText::LoginMalformed:
            return {"--login %s: a login has 1 to 31 characters and no blank",
                    "--login %s: ein Login hat 1 bis 31 Zeichen und kein Leerzeichen"};
        case CliText::InventoryTooLarge:
            return {"Inventory %s is larger than 1 MiB", "Geraeteliste %s ist groesser als 1 MiB"};
        case CliText::SettingsMalformed:
            return {"Larkspan.ini: %s%s cannot be used; give it on the command line",
                    "Larkspan.ini: %s%s ist unbrauchbar; bitte auf der Befehlszeile angeben"};
        case CliText::DownloadNeedsHost:
            return {
                "A download for several devices needs {host} in the file name, e.g. backup-{host}.qvconf",
                "Ein Download von mehreren Geraeten braucht {host} im Dateinamen, z.B. backup-{host}.qvconf"};
        case CliText::DownloadTargetsCollide:
            return {
                "Two devices would write the same file %s; add {port} to the file name",
                "Zwei Geraete wuerden dieselbe Datei %s schreiben; bitte {port} in den Dateinamen aufnehmen"};
        case CliText::FolderUnwritable:
            return {"Folder not found or not writable: %s",
                    "Ordner nicht gefunden oder nicht beschreibbar: %s"};
        case CliText::NoPassword:
            return {
                "No password: use --password-file PATH or the variable LARKSPAN_PASSWORD, or run on a "
                "terminal to be asked",
                "Kein Passwort: bitte --password-file PFAD oder die Variable LARKSPAN_PASSWORD verwenden, "
                "oder am Terminal starten, um gefragt zu werden"};
        case CliText::PasswordFileUnreadable:
            return {"Password file not found or not readable: %s",
                    "Passwortdatei nicht gefunden oder nicht lesbar: %s"};
        case CliText::PasswordTooLong:
            return {"The password is longer than %d characters", "Das Passwort ist laenger als %d Zeichen"};
        case CliText::PasswordPipeSilent:
            return {"Password file %s gave no line within %d s",
                    "Passwortdatei %s lieferte binnen %d s keine Zeile"};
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
            return {"%d devices: %d ok, %d failed", "%d Geraete: %d ok, %d fehlgeschlagen"};
        case CliText::NotStarted:
            return {"Interrupted: %d devices not started", "Abgebrochen: %d Geraete nicht begonnen"};
        case CliText::ReportFailed:
            return {"Report could not be written: %s", "Bericht konnte nicht geschrieben werden: %s"};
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

QString cliText(Language language, CliText which)
{
    const Pair pair = pairFor(which);
    return QString::fromUtf8(language == Language::English ? pair.english : pair.german);
}

QString causeText(Language language, LinkFailure cause)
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

Language chooseLanguage(const QString& requested)
{
    if (!requested.isEmpty()) {
        return requested == QStringLiteral("de") ? Language::German : Language::English;
    }
    return localeIsGerman() ? Language::German : Language::English;
}

}  // namespace larkspan::cli
