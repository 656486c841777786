#include "larkspan/engine/text_table.h"

#include <array>

namespace larkspan {

namespace {

// Entry i is text number i.
constexpr std::array<platform::Bilingual, kTextCount> kTable = {{
    /*  0 */ {u"&Datei", u"&File"},
    /*  1 */ {u"&Verbinden", u"&Connect"},
    /*  2 */ {u"&Upload", u"&Upload"},
    /*  3 */ {u"&Download", u"&Download"},
    /*  4 */ {u"&Ende", u"&Exit"},
    /*  5 */ {u"&?", u"&?"},
    /*  6 */ {u"&Ueber ...", u"&About ..."},
    /*  7 */ {u"IP-Adresse oder Host-Name", u"IP-Address or Host Name"},
    /*  8 */ {u"Port", u"Port"},
    /*  9 */ {u"Login-Name", u"Login Name"},
    /* 10 */ {u"Passwort", u"Password"},
    /* 11 */ {u"Sprache", u"Language"},
    /* 12 */
    {u"Bitte hier die Datei zum Upload oder Download auswahelen.",
     u"Plese select the file for upload or download"},
    /* 13 */ {u"Nachricht", u"Message"},
    /* 14 */
    {u"Hinweis: Verschiedene Quorvane Geraete koennen mit diesem Programm ein Firmware-Update "
     u"erhalten. Ausserdem kann die Konfiguration heruntergeladen und in einer Datei gespeichert "
     u"werden.\r\nDazu ist es erforderlich, dass der 'LS Port' nicht durch z.B. eine Leitstellen "
     u"Software belegt ist. D.h., eine evtl. vorhandene Verbindung zu diesem Port muss zunaechst "
     u"beendet werden. Dann kann die Verbindung durch den 'Larkspan' hergestellt werden.",
     u"Hint: Several Quorvane devices can be updated with this software. In additions this software "
     u"is capable of downloading the the configuration and store it in a file.\r\nTherefor the'LS "
     u"Port' must not be connected to any control room software or any other device. If such a "
     u"connection exists, it has to be disconnected. After this the software can connect to the "
     u"Quorvane device."},
    /* 15 */ {u"Verbinden", u"Connect"},
    /* 16 */ {u"Trennen", u"Disconnect"},
    /* 17 */ {u"Upload", u"Upload"},
    /* 18 */ {u"Download", u"Download"},
    /* 19 */ {u"Ende", u"Exit"},
    /* 20 */ {u"Verbindung mit %s:%d getrennt!", u"Connection to %s:%d closed!"},
    /* 21 */ {u"Anmeldung erfolgreich!", u"Login successful!"},
    /* 22 */
    {u"Anmeldung abgewiesen!\nFalscher Benutzername oder Passwort!\nVerbindung getrennt!",
     u"Login rejected!\nWrong user name or password!\nConnection closed!"},
    /* 23 */ {u"Unerwartete Nachricht!", u"Unexpected message!"},
    /* 24 */ {u"Bitte zuerst Verbindung herstellen!", u"Please connect to device!"},
    /* 25 */
    {u"Datei %s geoeffnet!\nGroesse %ld Byte, %d Seiten, %d Bytes Rest\nJetzt hochladen?",
     u"File %s opened!\nSize %ld Byte, %d Pages, %d Bytes left\nUpload now?"},
    /* 26 */
    {u"Datei %s uebertragen\nVerbindung mit %s:%d wieder getrennt!",
     u"File %s uploaded\nConnection to %s:%d closed again!"},
    /* 27 */ {u"Fehler: Oeffnen fehlgeschalgen!\nDatei:", u"Error: File open failed!\nFile:"},
    /* 28 */ {u"", u""},
    /* 29 */ {u"", u""},
    /* 30 */ {u"Socket Initialisirung gescheitert!", u"Socket initialization failed!"},
    /* 31 */ {u"Socket konnte nicht erstellt werden!", u"Socket setup failed!"},
    /* 32 */ {u"Hostname konnte nicht aufgeloest werden!", u"Host name resolution failed!"},
    /* 33 */ {u"Zielhost ist nicht erreichbar!", u"Target host unreachable!"},
    /* 34 */ {u"Falsche Datei ausgewählt!", u"Wrong kind of file selected!"},
}};

}  // namespace

std::u16string text(Language language, int number)
{
    if (number < 0 || number >= kTextCount) {
        return {};
    }
    return std::u16string(kTable[static_cast<size_t>(number)].In(language));
}

// Copies the template once from left to right and puts the next value in at each slot. Inserted
// values go straight to the output and are not scanned again: "File: %s" with "a%d.bin" gives
// "File: a%d.bin". No printf function is involved, so a wrong number of values cannot make it read
// foreign memory.
std::u16string fillText(std::u16string_view templ, std::span<const std::u16string_view> slots)
{
    std::u16string out;
    // The 64 units are room for typical values and no limit; longer values make the string grow.
    out.reserve(templ.size() + 64);
    size_t next = 0;
    // Takes the values in order. A slot without a value left disappears from the text, and values
    // beyond the last slot are ignored.
    const auto fillSlot = [&] {
        if (next < slots.size()) {
            out += slots[next];
        }
        ++next;
    };
    for (size_t i = 0; i < templ.size(); ++i) {
        const char16_t c = templ[i];
        // Ordinary characters are copied, and so is a percent sign at the very end, which has no
        // letter after it. The length test also keeps the read of the next unit inside the
        // template.
        if (c != u'%' || i + 1 >= templ.size()) {
            out += c;
            continue;
        }
        const char16_t k = templ[i + 1];
        // Two percent signs give one, and the second is skipped so that it cannot open a slot:
        // "%%d" becomes "%d" and uses up no value.
        if (k == u'%') {
            out += u'%';
            ++i;
        } else if (k == u's' || k == u'd') {
            // The letter is not checked against the value, since values are text already: "%s:%d"
            // with "host" and "80" gives "host:80".
            fillSlot();
            ++i;
        } else if (k == u'l' && i + 2 < templ.size() && templ[i + 2] == u'd') {
            // This slot is three units long, so two are skipped here and the loop steps over the
            // third. "Size %ld Byte, %d Pages" with "1300" and "2" gives "Size 1300 Byte, 2
            // Pages".
            fillSlot();
            i += 2;
        } else {
            // An unknown slot stays visible as it was written: for "%x" the percent sign is copied
            // here and the "x" on the next turn. A template that ends in "%l" comes through the
            // same way.
            out += c;
        }
    }
    return out;
}

}  // namespace larkspan
