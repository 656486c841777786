#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "larkspan/engine/link_failure.h"
#include "larkspan/engine/text_table.h"

namespace larkspan::cli {

/// The command-line tool's own texts; the device's failures use the window's texts instead.
enum class CliText {
    FileUnreadable,          ///< %1 path
    NotRegularFile,          ///< %1 path
    WrongKindOfFile,         ///< %1 path
    InventoryUnreadable,     ///< %1 path
    InventoryLine,           ///< %1 path, %2 line, %3 what is wrong
    InventoryFields,         ///< (no slots) what is wrong with a line of more than two fields
    InventoryLogin,          ///< %1 login; what is wrong with it
    InventoryDuplicate,      ///< %1 path, %2 line, %3 device
    InventoryEmpty,          ///< %1 path
    InventoryTooLarge,       ///< %1 path
    HostMalformed,           ///< %1 what was given, %2 what is wrong
    HostEmpty,               ///< (no slots) what is wrong
    HostTooLong,             ///< (no slots) what is wrong
    HostBadCharacter,        ///< %1 the character; what is wrong
    PortMissing,             ///< (no slots) what is wrong
    PortNotNumber,           ///< %1 port text; what is wrong
    PortOutOfRange,          ///< %1 port text; what is wrong
    BracketUnclosed,         ///< (no slots) what is wrong
    NotIpv6,                 ///< %1 the text; what is wrong
    TextAfterBracket,        ///< %1 the text; what is wrong
    HostQuoted,              ///< (no slots) what is wrong, and how this system's shell quotes
    NoHost,                  ///< (no slots)
    SettingsHostMalformed,   ///< %1 value, %2 what is wrong
    EmptyFile,               ///< %1 path
    LoginMalformed,          ///< %1 what was given
    SettingsMalformed,       ///< %1 key, %2 value
    DownloadNeedsHost,       ///< (no slots)
    DownloadTargetsCollide,  ///< %1 path
    FolderUnwritable,        ///< %1 folder
    NoPassword,              ///< (no slots)
    PasswordFileUnreadable,  ///< %1 path
    PasswordTooLong,         ///< %1 limit
    PasswordNotInCodePage,   ///< %1 which character (counted from 1)
    PasswordPipeSilent,      ///< %1 path, %2 seconds
    PasswordPrompt,          ///< (no slots)
    Stopped,                 ///< a device whose transfer the user stopped
    TransferNotEnded,        ///< the exchange ended without a box of its own
    Stopping,                ///< first Ctrl+C
    Summary,                 ///< %1 devices, %2 ok, %3 failed
    NotStarted,              ///< %1 devices
    ReportFailed,            ///< %1 path
    CauseLookupFailed,       ///< why a device failed, after the window's text
    CauseRefused,
    CauseUnreachable,
    CauseTimedOut,
    CauseClosedByDevice,
    CauseBroken,
};

/// The tool's texts are UTF-16 like the device's; they become UTF-8 only on the console and in files.
std::u16string cliText(Language language, CliText which);

/// `which` with its "%1", "%2", ... slots filled by `args` in order.
std::u16string cliText(Language language, CliText which, std::initializer_list<std::u16string_view> args);

/// Why a device failed, in a few words ("time-out"); empty for None and Stopped, whose texts say it already.
std::u16string causeText(Language language, LinkFailure cause);

/// English unless `requested` is "de", or nothing is requested and the locale variables name German.
Language chooseLanguage(std::string_view requested);

}  // namespace larkspan::cli
