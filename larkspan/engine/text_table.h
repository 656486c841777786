#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "platform/text/bilingual.h"

namespace larkspan {

using Language = platform::Language;

inline constexpr int kTextCount = 35;

/// The entries of the text table by name; each value is the entry's number.
enum TextNumber : int {
    kNoText = -1,              ///< no entry: empty
    kFileMenuText = 0,         ///< "&File"
    kConnectMenuText = 1,      ///< "&Connect"
    kUploadMenuText = 2,       ///< "&Upload"
    kDownloadMenuText = 3,     ///< "&Download"
    kExitMenuText = 4,         ///< "&Exit"
    kHelpMenuText = 5,         ///< "&?"
    kAboutMenuText = 6,        ///< "&About ..."
    kHostLabelText = 7,        ///< "IP-Address or Host Name"
    kPortLabelText = 8,        ///< "Port"
    kLoginLabelText = 9,       ///< "Login Name"
    kPasswordLabelText = 10,   ///< "Password"
    kLanguageLabelText = 11,   ///< "Language"
    kFileLabelText = 12,       ///< the label over the file field
    kMessageLabelText = 13,    ///< "Message"
    kHintText = 14,            ///< the hint at the bottom of the window
    kConnectCaption = 15,      ///< "Connect"
    kDisconnectCaption = 16,   ///< "Disconnect"
    kUploadCaption = 17,       ///< "Upload"
    kDownloadCaption = 18,     ///< "Download"
    kExitCaption = 19,         ///< "Exit"
    kClosedText = 20,          ///< "Connection to %s:%d closed!"
    kLoginDoneText = 21,       ///< "Login successful!"
    kLoginRejectedText = 22,   ///< "Login rejected! ..."
    kUnexpectedText = 23,      ///< "Unexpected message!"
    kNotConnectedText = 24,    ///< "Please connect to device!"
    kUploadQuestionText = 25,  ///< "File %s opened! ... Upload now?"
    kUploadedText = 26,        ///< "File %s uploaded ... closed again!"
    kOpenFailedText = 27,      ///< "Error: File open failed!\nFile:"
    // 28 and 29 are empty
    kSocketStartFailedText = 30,  ///< "Socket initialization failed!"
    kSocketSetupFailedText = 31,  ///< "Socket setup failed!"
    kHostNotFoundText = 32,       ///< "Host name resolution failed!"
    kUnreachableText = 33,        ///< "Target host unreachable!"
    kWrongFileText = 34,          ///< "Wrong kind of file selected!"
};

/// Entry `number` (0 to 34) of the text table of `language`; entries 28 and 29 and numbers out of range are
/// empty.
std::u16string text(Language language, int number);

// Texts of this program that the table does not hold (mended failures), in both languages. A failure of a
// transfer is told as a headline, then what became of the file and the connection, each its own text. Their
// slots are the table's (%s, %d), filled with fillText.
// headline: the upload file could not be measured, held in memory or read
inline constexpr platform::Bilingual kFileReadFailedText{u"Fehler: Datei konnte nicht gelesen werden!",
                                                         u"Error: File could not be read!"};
// headline: the configuration is larger than the image; %d limit in bytes
inline constexpr platform::Bilingual kDownloadTooLargeText{u"Die Konfiguration ist groesser als %d Byte!",
                                                           u"The configuration is larger than %d bytes!"};
// headline: the user stopped the transfer
inline constexpr platform::Bilingual kTransferStoppedText{u"Uebertragung abgebrochen!", u"Transfer stopped!"};
// headline: the chosen file is a FIFO, a device or a directory
inline constexpr platform::Bilingual kNotARegularFileText{u"Fehler: Das ist keine gewoehnliche Datei!",
                                                          u"Error: This is not a regular file!"};
// headline: the device did not answer the download request with its mode
inline constexpr platform::Bilingual kDownloadRefusedText{u"Das Geraet hat den Download nicht begonnen!",
                                                          u"The device did not start the download!"};
// headline: the connection broke or the device closed it too early
inline constexpr platform::Bilingual kConnectionBrokenText{u"Die Verbindung zum Geraet ist abgebrochen!",
                                                           u"The connection to the device broke off!"};
// headline: an answer or a page did not arrive whole within its bound
inline constexpr platform::Bilingual kDeviceTooSlowText{
    u"Das Geraet hat seine Daten nicht rechtzeitig gesendet!", u"The device did not send its data in time!"};
// headline: the backup file could not be created, written or put in place
inline constexpr platform::Bilingual kFileWriteFailedText{u"Fehler: Datei konnte nicht geschrieben werden!",
                                                          u"Error: File could not be written!"};
// a login or password character the device cannot receive; %s field label
inline constexpr platform::Bilingual kCharacterNotInCodePageText{
    u"%s enthaelt ein Zeichen, das nicht zum Geraet gesendet werden kann!\nBitte nur westeuropaeische "
    u"Zeichen verwenden.",
    u"%s holds a character that cannot be sent to the device!\nPlease use Western European characters "
    u"only."};
// "File: %s"
inline constexpr platform::Bilingual kFileLineText{u"Datei: %s", u"File: %s"};
// the download target was left as it was; %s path
inline constexpr platform::Bilingual kFileKeptText{u"%s wurde nicht veraendert.", u"%s was left unchanged."};
// the connection was closed; %s host, %d port
inline constexpr platform::Bilingual kClosedAgainText{u"Verbindung mit %s:%d wieder getrennt!",
                                                      u"Connection to %s:%d closed again!"};
// Esc, the close box or Exit while a transfer runs
inline constexpr platform::Bilingual kStopQuestionText{u"Die Uebertragung abbrechen?", u"Stop the transfer?"};
// a command refused while the login runs
inline constexpr platform::Bilingual kExchangeBusyText{u"Bitte warten: die Anmeldung am Geraet laeuft.",
                                                       u"Please wait: logging in to the device."};
// a command refused while a transfer runs
inline constexpr platform::Bilingual kTransferBusyText{u"Eine Uebertragung laeuft. Esc bricht sie ab.",
                                                       u"A transfer is running. Esc stops it."};
// headline: the device closed the download without sending a page
inline constexpr platform::Bilingual kNoConfigurationText{u"Das Geraet hat keine Konfiguration gesendet!",
                                                          u"The device sent no configuration!"};
// headline: the download ended in the middle of a page
inline constexpr platform::Bilingual kBackupCutOffText{
    u"Die Sicherung wurde abgeschnitten: die Verbindung endete mitten in einer Seite!",
    u"The backup was cut off: the connection ended in the middle of a page!"};
// headline: the user stopped an upload whose end block had gone out
inline constexpr platform::Bilingual kStoppedAfterEndBlockText{
    u"Uebertragung abgebrochen, nachdem der Endblock gesendet war!\nDas Geraet hat die Datei vielleicht "
    u"schon uebernommen.",
    u"Transfer stopped after the end block had gone out!\nThe device may already have taken the file."};
// a download target whose folder takes no new file; %s folder
inline constexpr platform::Bilingual kFolderNotWritableText{
    u"Fehler: Im Ordner %s kann keine Datei gespeichert werden!\nBitte einen anderen Ordner waehlen.",
    u"Error: No file can be saved in the folder %s!\nPlease choose another folder."};
// headline: the chosen upload file holds no byte
inline constexpr platform::Bilingual kEmptyUploadFileText{
    u"Fehler: Die Datei ist leer, es gibt nichts hochzuladen!",
    u"Error: The file is empty, there is nothing to upload!"};
// the status line: the settings file cannot be written; %s its path
inline constexpr platform::Bilingual kSettingsNotSavedText{
    u"Einstellungen werden nicht gespeichert: %s ist nicht beschreibbar.",
    u"Settings are not saved: %s cannot be written."};
// the user stopped the look-up, the connect or the login
inline constexpr platform::Bilingual kLoginStoppedText{u"Anmeldung abgebrochen!\nVerbindung getrennt!",
                                                       u"Login stopped!\nConnection closed!"};
// Esc, the close box or Exit while the login runs
inline constexpr platform::Bilingual kLoginStopQuestionText{u"Die Anmeldung abbrechen?", u"Stop the login?"};

/// Fills the printf-style slots of a fixed table text (%s, %d, %ld, %%) with `args` in order. The arguments
/// are inserted as they are: a percent sign in a path or a host stays a percent sign.
std::u16string fillText(std::u16string_view templ, std::span<const std::u16string_view> args);
inline std::u16string fillText(std::u16string_view templ, std::initializer_list<std::u16string_view> args)
{
    return fillText(templ, std::span<const std::u16string_view>(args.begin(), args.size()));
}

inline constexpr const char* kWindowTitle = "Larkspan V1.12, 13.04.2017";
inline constexpr const char* kErrorTitle = "Error";
inline constexpr const char* kNotionTitle = "Notion";

}  // namespace larkspan
