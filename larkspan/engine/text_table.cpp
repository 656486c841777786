#include "larkspan/engine/text_table.h"

#include <array>

#include "platform/text.h"

namespace larkspan {

namespace {

struct Entry {
    const char* english;
    const char* german;
};

// Both columns are UTF-8.
constexpr std::array<Entry, kTextCount> kTable = {{
    /*  0 */ {"&File", "&Datei"},
    /*  1 */ {"&Connect", "&Verbinden"},
    /*  2 */ {"&Upload", "&Upload"},
    /*  3 */ {"&Download", "&Download"},
    /*  4 */ {"&Exit", "&Ende"},
    /*  5 */ {"&?", "&?"},
    /*  6 */ {"&About ...", "&Ueber ..."},
    /*  7 */ {"IP-Address or Host Name", "IP-Adresse oder Host-Name"},
    /*  8 */ {"Port", "Port"},
    /*  9 */ {"Login Name", "Login-Name"},
    /* 10 */ {"Password", "Passwort"},
    /* 11 */ {"Language", "Sprache"},
    /* 12 */
    {"Plese select the file for upload or download",
     "Bitte hier die Datei zum Upload oder Download auswahelen."},
    /* 13 */ {"Message", "Nachricht"},
    /* 14 */
    {"Hint: Several Quorvane devices can be updated with this software. In additions this software is "
     "capable of "
     "downloading the the configuration and store it in a file.\r\nTherefor the'LS Port' must not be "
     "connected to "
     "any control room software or any other device. If such a connection exists, it has to be disconnected. "
     "After "
     "this the software can connect to the Quorvane device.",
     "Hinweis: Verschiedene Quorvane Geraete koennen mit diesem Programm ein Firmware-Update erhalten. "
     "Ausserdem "
     "kann die Konfiguration heruntergeladen und in einer Datei gespeichert werden.\r\nDazu ist es "
     "erforderlich, "
     "dass der 'LS Port' nicht durch z.B. eine Leitstellen Software belegt ist. D.h., eine evtl. vorhandene "
     "Verbindung zu diesem Port muss zunaechst beendet werden. Dann kann die Verbindung durch den 'Larkspan' "
     "hergestellt werden."},
    /* 15 */ {"Connect", "Verbinden"},
    /* 16 */ {"Disconnect", "Trennen"},
    /* 17 */ {"Upload", "Upload"},
    /* 18 */ {"Download", "Download"},
    /* 19 */ {"Exit", "Ende"},
    /* 20 */ {"Connection to %s:%d closed!", "Verbindung mit %s:%d getrennt!"},
    /* 21 */ {"Login successful!", "Anmeldung erfolgreich!"},
    /* 22 */
    {"Login rejected!\nWrong user name or password!\nConnection closed!",
     "Anmeldung abgewiesen!\nFalscher Benutzername oder Passwort!\nVerbindung getrennt!"},
    /* 23 */ {"Unexpected message!", "Unerwartete Nachricht!"},
    /* 24 */ {"Please connect to device!", "Bitte zuerst Verbindung herstellen!"},
    /* 25 */
    {"File %s opened!\nSize %ld Byte, %d Pages, %d Bytes left\nUpload now?",
     "Datei %s geoeffnet!\nGroesse %ld Byte, %d Seiten, %d Bytes Rest\nJetzt hochladen?"},
    /* 26 */
    {"File %s uploaded\nConnection to %s:%d closed again!",
     "Datei %s uebertragen\nVerbindung mit %s:%d wieder getrennt!"},
    /* 27 */ {"Error: File open failed!\nFile:", "Fehler: Oeffnen fehlgeschalgen!\nDatei:"},
    /* 28 */ {"", ""},
    /* 29 */ {"", ""},
    /* 30 */ {"Socket initialization failed!", "Socket Initialisirung gescheitert!"},
    /* 31 */ {"Socket setup failed!", "Socket konnte nicht erstellt werden!"},
    /* 32 */ {"Host name resolution failed!", "Hostname konnte nicht aufgeloest werden!"},
    /* 33 */ {"Target host unreachable!", "Zielhost ist nicht erreichbar!"},
    /* 34 */ {"Wrong kind of file selected!", "Falsche Datei ausgewählt!"},
}};

}  // namespace

std::u16string text(Language language, int number)
{
    if (number < 0 || number >= kTextCount) {
        return {};
    }
    const Entry& entry = kTable[static_cast<size_t>(number)];
    return platform::Utf8ToUtf16(language == Language::English ? entry.english : entry.german);
}

std::u16string extraText(Language language, ExtraText which)
{
    struct Pair {
        const char* english;
        const char* german;
    };
    const auto pick = [&](Pair pair) {
        return platform::Utf8ToUtf16(language == Language::English ? pair.english : pair.german);
    };
    switch (which) {
        case ExtraText::FileReadFailed:
            return pick({"Error: File could not be read!", "Fehler: Datei konnte nicht gelesen werden!"});
        case ExtraText::DownloadTooLarge:
            return pick({"The configuration is larger than %d bytes!",
                         "Die Konfiguration ist groesser als %d Byte!"});
        case ExtraText::TransferStopped:
            return pick({"Transfer stopped!", "Uebertragung abgebrochen!"});
        case ExtraText::NotARegularFile:
            return pick({"Error: This is not a regular file!", "Fehler: Das ist keine gewoehnliche Datei!"});
        case ExtraText::DownloadRefused:
            return pick(
                {"The device did not start the download!", "Das Geraet hat den Download nicht begonnen!"});
        case ExtraText::ConnectionBroken:
            return pick(
                {"The connection to the device broke off!", "Die Verbindung zum Geraet ist abgebrochen!"});
        case ExtraText::DeviceTooSlow:
            return pick({"The device did not send its data in time!",
                         "Das Geraet hat seine Daten nicht rechtzeitig gesendet!"});
        case ExtraText::FileWriteFailed:
            return pick(
                {"Error: File could not be written!", "Fehler: Datei konnte nicht geschrieben werden!"});
        case ExtraText::CharacterNotInCodePage:
            return pick(
                {"%s holds a character that cannot be sent to the device!\nPlease use Western European "
                 "characters only.",
                 "%s enthaelt ein Zeichen, das nicht zum Geraet gesendet werden kann!\nBitte nur "
                 "westeuropaeische Zeichen verwenden."});
        case ExtraText::FileLine:
            return pick({"File: %s", "Datei: %s"});
        case ExtraText::FileKept:
            return pick({"%s was left unchanged.", "%s wurde nicht veraendert."});
        case ExtraText::ClosedAgain:
            return pick({"Connection to %s:%d closed again!", "Verbindung mit %s:%d wieder getrennt!"});
        case ExtraText::StopQuestion:
            return pick({"Stop the transfer?", "Die Uebertragung abbrechen?"});
        case ExtraText::ExchangeBusy:
            return pick(
                {"Please wait: logging in to the device.", "Bitte warten: die Anmeldung am Geraet laeuft."});
        case ExtraText::TransferBusy:
            return pick(
                {"A transfer is running. Esc stops it.", "Eine Uebertragung laeuft. Esc bricht sie ab."});
        case ExtraText::NoConfiguration:
            return pick(
                {"The device sent no configuration!", "Das Geraet hat keine Konfiguration gesendet!"});
        case ExtraText::BackupCutOff:
            return pick({"The backup was cut off: the connection ended in the middle of a page!",
                         "Die Sicherung wurde abgeschnitten: die Verbindung endete mitten in einer Seite!"});
        case ExtraText::StoppedAfterEndBlock:
            return pick(
                {"Transfer stopped after the end block had gone out!\nThe device may already have "
                 "taken the file.",
                 "Uebertragung abgebrochen, nachdem der Endblock gesendet war!\nDas Geraet hat die "
                 "Datei vielleicht schon uebernommen."});
        case ExtraText::FolderNotWritable:
            return pick({"Error: No file can be saved in the folder %s!\nPlease choose another folder.",
                         "Fehler: Im Ordner %s kann keine Datei gespeichert werden!\nBitte einen anderen "
                         "Ordner waehlen."});
        case ExtraText::EmptyUploadFile:
            return pick({"Error: The file is empty, there is nothing to upload!",
                         "Fehler: Die Datei ist leer, es gibt nichts hochzuladen!"});
        case ExtraText::SettingsNotSaved:
            return pick({"Settings are not saved: %s cannot be written.",
                         "Einstellungen werden nicht gespeichert: %s ist nicht beschreibbar."});
        case ExtraText::LoginStopped:
            return pick({"Login stopped!\nConnection closed!", "Anmeldung abgebrochen!\nVerbindung getrennt!"});
        case ExtraText::LoginStopQuestion:
            return pick({"Stop the login?", "Die Anmeldung abbrechen?"});
    }
    return {};
}

std::u16string fillText(std::u16string_view templ, std::span<const std::u16string_view> slots)
{
    std::u16string out;
    out.reserve(templ.size() + 64);
    size_t next = 0;
    const auto fillSlot = [&] {
        if (next < slots.size()) {
            out += slots[next];
        }
        ++next;
    };
    for (size_t i = 0; i < templ.size(); ++i) {
        const char16_t c = templ[i];
        if (c != u'%' || i + 1 >= templ.size()) {
            out += c;
            continue;
        }
        const char16_t k = templ[i + 1];
        if (k == u'%') {
            out += u'%';
            ++i;
        } else if (k == u's' || k == u'd') {
            fillSlot();
            ++i;
        } else if (k == u'l' && i + 2 < templ.size() && templ[i + 2] == u'd') {
            fillSlot();
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace larkspan
