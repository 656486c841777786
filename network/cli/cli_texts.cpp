/*
 * Supplies the command-line tool's messages in English and German. Both wordings of a message
 * stand side by side in pairFor; cliText picks one by language and returns it with its
 * printf-style slots still open, for fillText to fill. The language comes from chooseLanguage,
 * which follows an explicit request and looks at the locale variables only when there is none.
 */
#include "network/cli/cli_texts.h"

#include <cstdlib>
#include <string_view>

namespace larkspan::cli {

namespace {

// Both pointers refer to string literals, so a Pair can be returned by value and its texts outlive
// it.
struct Pair {
    const char* english;
    const char* german;
};

// fillText fills slots by position, so both wordings of an entry must hold the same slots in the
// same order. A new CliText value needs its own case, or it ends at the empty pair behind the
// switch. The German wordings spell umlauts as ae, oe and ue and so stay plain ASCII.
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
            return {"inventory %s line %d: expected HOST[:PORT] [LOGIN]",
                    "Geraeteliste %s Zeile %d: erwartet HOST[:PORT] [LOGIN]"};
        case CliText::InventoryDuplicate:
            return {"inventory %s line %d: device %s is listed twice",
                    "Geraeteliste %s Zeile %d: Geraet %s steht doppelt darin"};
        case CliText::InventoryEmpty:
            return {"inventory %s lists no device", "Geraeteliste %s nennt kein Geraet"};
        // The range is spelled out here but checked by isUsablePort; the two must change together.
        case CliText::HostMalformed:
            return {"%s: expected HOST[:PORT] with a port from 1 to 65535",
                    "%s: erwartet HOST[:PORT] mit einem Port von 1 bis 65535"};
        // The 31 is fixed text, while isUsableLogin checks against kLoginLimit; a new limit means
        // editing both wordings.
        case CliText::LoginMalformed:
            return {"--login %s: a login has 1 to 31 characters and no blank",
                    "--login %s: ein Login hat 1 bis 31 Zeichen und kein Leerzeichen"};
        case CliText::InventoryTooLarge:
            return {"Inventory %s is larger than 1 MiB", "Geraeteliste %s ist groesser als 1 MiB"};
        // The two slots touch, so any separator between key and value has to come with the
        // arguments.
        case CliText::SettingsMalformed:
            return {"Larkspan.ini: %s%s cannot be used; give it on the command line",
                    "Larkspan.ini: %s%s ist unbrauchbar; bitte auf der Befehlszeile angeben"};
        // The braces are literal text: fillText replaces only percent slots, so {host} reaches the
        // user as written.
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
        // promptWithoutEcho prints this as it is, so the trailing blank is what separates the
        // prompt from the cursor.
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
    }
    return {"", ""};
}

bool localeIsGerman()
{
    // the POSIX order: LC_ALL overrides LC_MESSAGES, which overrides LANG
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        // The first variable that is set and not empty decides alone: with LC_ALL=C and
        // LANG=de_DE.UTF-8 the answer is false. An empty variable counts as unset.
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

Language chooseLanguage(const QString& requested)
{
    if (!requested.isEmpty()) {
        // The comparison is exact: de gives German, while DE or fr gives English without a look at
        // the locale.
        return requested == QStringLiteral("de") ? Language::German : Language::English;
    }
    return localeIsGerman() ? Language::German : Language::English;
}

}  // namespace larkspan::cli
