#pragma once

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "larkspan/engine/link_failure.h"
#include "larkspan/engine/text_table.h"

namespace larkspan::cli {

/// The command-line tool's own texts; the device's failures use the window's texts instead.
enum class CliText {
    FileUnreadable,          ///< %s path
    NotRegularFile,          ///< %s path
    WrongKindOfFile,         ///< %s path
    InventoryUnreadable,     ///< %s path
    InventoryLine,           ///< %s path, %d line, %s what is wrong
    InventoryFields,         ///< (no slots) what is wrong with a line of more than two fields
    InventoryLogin,          ///< %s login; what is wrong with it
    InventoryDuplicate,      ///< %s path, %d line, %s device
    InventoryEmpty,          ///< %s path
    InventoryTooLarge,       ///< %s path
    HostMalformed,           ///< %s what was given, %s what is wrong
    HostEmpty,               ///< (no slots) what is wrong
    HostTooLong,             ///< (no slots) what is wrong
    HostBadCharacter,        ///< %s the character; what is wrong
    PortMissing,             ///< (no slots) what is wrong
    PortNotNumber,           ///< %s port text; what is wrong
    PortOutOfRange,          ///< %s port text; what is wrong
    BracketUnclosed,         ///< (no slots) what is wrong
    NotIpv6,                 ///< %s the text; what is wrong
    TextAfterBracket,        ///< %s the text; what is wrong
    NoHost,                  ///< (no slots)
    SettingsHostMalformed,   ///< %s value, %s what is wrong
    EmptyFile,               ///< %s path
    LoginMalformed,          ///< %s what was given
    SettingsMalformed,       ///< %s key, %s value
    DownloadNeedsHost,       ///< (no slots)
    DownloadTargetsCollide,  ///< %s path
    FolderUnwritable,        ///< %s folder
    NoPassword,              ///< (no slots)
    PasswordFileUnreadable,  ///< %s path
    PasswordTooLong,         ///< %d limit
    PasswordPipeSilent,      ///< %s path, %d seconds
    PasswordPrompt,          ///< (no slots)
    Stopped,                 ///< a device whose transfer the user stopped
    TransferNotEnded,        ///< the exchange ended without a box of its own
    Stopping,                ///< first Ctrl+C
    Summary,                 ///< %d devices, %d ok, %d failed
    NotStarted,              ///< %d devices
    ReportFailed,            ///< %s path
    CauseLookupFailed,       ///< why a device failed, after the window's text
    CauseRefused,
    CauseUnreachable,
    CauseTimedOut,
    CauseClosedByDevice,
    CauseBroken,
};

QString cliText(Language language, CliText which);

/// The engine's slot filler for the texts that are still QString here.
inline QString fillText(const QString& templ, const QStringList& args)
{
    std::vector<std::u16string> held;
    held.reserve(static_cast<size_t>(args.size()));
    for (const QString& arg : args) {
        held.push_back(arg.toStdU16String());
    }
    const std::vector<std::u16string_view> views(held.begin(), held.end());
    return QString::fromStdU16String(larkspan::fillText(templ.toStdU16String(), views));
}

/// Why a device failed, in a few words ("time-out"); empty for None and Stopped, whose texts say it already.
QString causeText(Language language, LinkFailure cause);

/// English unless `requested` is "de", or nothing is requested and the locale variables name German.
Language chooseLanguage(const QString& requested);

}  // namespace larkspan::cli
