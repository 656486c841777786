#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace larkspan {

/// Control ids the exchanges reach.
enum ControlId : int {
    kConnectButton = 100,
    kUploadButton = 101,
    kDownloadButton = 103,
    kExitButton = 104,
    kHostField = 302,
    kPortField = 303,
    kLoginField = 304,
    kPasswordField = 305,
    kFileField = 306,
    kMessageField = 307,
    kLanguageBox = 308,
};

enum class BoxKind {
    Error,   ///< title "Error", error icon, OK
    Notion,  ///< title "Notion", information icon, OK
};

/// What the exchanges need from the main window. Calls come from the window's own thread and return when
/// done.
class LarkspanUi {
public:
    virtual ~LarkspanUi() = default;

    virtual void showBox(BoxKind kind, const std::u16string& text) = 0;
    /// The upload confirmation: "Notion", OK and Cancel, no icon. True for OK.
    virtual bool confirmUpload(const std::u16string& text) = 0;

    virtual std::u16string fieldText(int id) = 0;
    virtual void setFieldText(int id, const std::u16string& text) = 0;
    virtual void setCaption(int id, const std::u16string& text) = 0;

    /// The open dialog; nothing when cancelled.
    virtual std::optional<std::u16string> chooseUploadFile() = 0;
    /// The save dialog; nothing when cancelled.
    virtual std::optional<std::u16string> chooseDownloadFile() = 0;

    /// Handles the window's pending events; with `repaint` also redraws the window (at most once per frame).
    virtual void pump(bool repaint) = 0;

    /// Starts a new instance of the program and has this window close once the running command returns.
    virtual void restart() = 0;

    /// True once the user has asked to stop the running transfer. Upload and download ask after every pump,
    /// in every slice of a wait and between pages; on true they close the connection and end with a box that
    /// says the transfer was stopped (a download keeps the old file).
    virtual bool stopRequested() = 0;

    /// The settings could not be written (an accepted login's host, port and login are not kept); the window
    /// says so in its status line.
    virtual void settingsNotSaved() {}

    /// Called once per page of a transfer: the file's bytes done so far and its size (0 when not known
    /// beforehand, as in a download).
    virtual void transferProgress(size_t /*bytesDone*/, size_t /*bytesTotal*/) {}
};

}  // namespace larkspan
