#pragma once

#include <QString>

#include "network/text_table.h"

namespace larkspan::cli {

/// The command-line tool's own texts; the device's failures use the window's texts instead.
enum class CliText {
    FileUnreadable,          ///< %s path
    NotRegularFile,          ///< %s path
    WrongKindOfFile,         ///< %s path
    InventoryUnreadable,     ///< %s path
    InventoryLine,           ///< %s path, %d line
    InventoryDuplicate,      ///< %s path, %d line, %s device
    InventoryEmpty,          ///< %s path
    InventoryTooLarge,       ///< %s path
    HostMalformed,           ///< %s what was given
    LoginMalformed,          ///< %s what was given
    SettingsMalformed,       ///< %s key, %s value
    DownloadNeedsHost,       ///< (no slots)
    DownloadTargetsCollide,  ///< %s path
    FolderUnwritable,        ///< %s folder
    NoPassword,              ///< (no slots)
    PasswordFileUnreadable,  ///< %s path
    PasswordTooLong,         ///< %d limit
    PasswordPrompt,          ///< (no slots)
    Stopped,                 ///< a device whose transfer the user stopped
    TransferNotEnded,        ///< the exchange ended without a box of its own
    Stopping,                ///< first Ctrl+C
    Summary,                 ///< %d devices, %d ok, %d failed
    NotStarted,              ///< %d devices
    ReportFailed,            ///< %s path
};

QString cliText(Language language, CliText which);

/// English unless `requested` is "de", or nothing is requested and the locale variables name German.
Language chooseLanguage(const QString& requested);

}  // namespace larkspan::cli
