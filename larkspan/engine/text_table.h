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

/// Texts of this program that the table does not hold (mended failures), in both languages. A failure of a
/// transfer is told as a headline, then what became of the file and the connection, each its own text.
enum class ExtraText {
    FileReadFailed,          ///< headline: the upload file could not be measured, held in memory or read
    DownloadTooLarge,        ///< headline: the configuration is larger than the image; %d limit in bytes
    TransferStopped,         ///< headline: the user stopped the transfer
    NotARegularFile,         ///< headline: the chosen file is a FIFO, a device or a directory
    DownloadRefused,         ///< headline: the device did not answer the download request with its mode
    ConnectionBroken,        ///< headline: the connection broke or the device closed it too early
    DeviceTooSlow,           ///< headline: an answer or a page did not arrive whole within its bound
    FileWriteFailed,         ///< headline: the backup file could not be created, written or put in place
    CharacterNotInCodePage,  ///< a login or password character the device cannot receive; %s field label
    FileLine,                ///< "File: %s"
    FileKept,                ///< the download target was left as it was; %s path
    ClosedAgain,             ///< the connection was closed; %s host, %d port
    StopQuestion,            ///< Esc, the close box or Exit while a transfer runs
    ExchangeBusy,            ///< a command refused while the login runs
    TransferBusy,            ///< a command refused while a transfer runs
    NoConfiguration,         ///< headline: the device closed the download without sending a page
    BackupCutOff,            ///< headline: the download ended in the middle of a page
    StoppedAfterEndBlock,    ///< headline: the user stopped an upload whose end block had gone out
    FolderNotWritable,       ///< a download target whose folder takes no new file; %s folder
    EmptyUploadFile,         ///< headline: the chosen upload file holds no byte
    SettingsNotSaved,        ///< the status line: the settings file cannot be written; %s its path
    LoginStopped,            ///< the user stopped the look-up, the connect or the login
    LoginStopQuestion,       ///< Esc, the close box or Exit while the login runs
};
std::u16string extraText(Language language, ExtraText which);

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
