#pragma once

#include <chrono>
#include <string>

namespace corlette {

enum class MessageIcon { None, Information, Exclamation, Hand };
enum class MessageButtons { Ok, OkCancel };
enum class MessageResult { Ok, Cancel };

/// A common file dialog request. `filter` is a Windows filter string ("desc|pattern|desc|pattern||").
struct FileDialogRequest {
    bool save = false;  ///< save dialog (asks before overwriting) or open dialog
    std::u16string filter;
    std::u16string
        defaultExtension;  ///< without the dot; a save dialog appends it to a typed name without one
};

/// What the engine needs of the main dialog, reached by control id at the moment of use.
///
/// Every call may come from any thread. A call from a worker blocks until the user-interface thread has
/// carried it out, as a sent window message would; a call on the user-interface thread runs directly.
/// Once the dialog is closing, calls from workers return at once (boxes answer Cancel, file dialogs nothing),
/// so that a worker never waits for a dialog that is gone.
class DialogControls {
public:
    virtual ~DialogControls() = default;

    // Any control by id.
    virtual void SetText(int id, const std::u16string& text) = 0;
    virtual std::u16string Text(int id) = 0;
    virtual void Enable(int id, bool enabled) = 0;
    virtual bool IsEnabled(int id) = 0;
    virtual void Show(int id, bool visible) = 0;
    virtual bool IsVisible(int id) = 0;
    virtual void SetFocus(int id) = 0;

    // Combo boxes (1000 and 1018). Rows are not sorted.
    virtual void ComboReset(int id) = 0;
    virtual int ComboAdd(int id, const std::u16string& text) = 0;  ///< returns the new row's index
    virtual int ComboCount(int id) = 0;
    virtual std::u16string ComboRowText(int id, int row) = 0;
    virtual int ComboSelection(int id) = 0;  ///< -1 when no row is selected
    virtual bool ComboSelect(int id,
                             int row) = 0;  ///< row -1 clears; an invalid row clears and returns false

    // Progress bar 1006. StepIt wraps to the lower end past the upper end, as the common control does.
    virtual void ProgressSetRange(int low, int high) = 0;
    virtual void ProgressSetPos(int pos) = 0;
    virtual int ProgressPos() = 0;
    virtual void ProgressSetStep(int step) = 0;
    virtual void ProgressStepIt() = 0;

    /// A message box owned by the dialog. An empty caption shows the application's name.
    virtual MessageResult MessageBox(const std::u16string& text, const std::u16string& caption,
                                     MessageButtons buttons, MessageIcon icon) = 0;
    /// A modal file dialog; the chosen full path, or empty when cancelled.
    virtual std::u16string ChooseFile(const FileDialogRequest& request) = 0;

    /// Runs the Info dialog (template 100) modally with `deviceText` as its device line; true when it was
    /// left by OK, false for any other way out (Esc, close box).
    virtual bool RunAboutBox(const std::u16string& deviceText) = 0;

    /// Width in pixels of control `id`, and of `text` drawn in that control's font.
    virtual int ControlWidth(int id) = 0;
    virtual int TextWidth(int id, const std::u16string& text) = 0;

    /// Radio mark of the language menu on item `index` (0 German, 1 English).
    virtual void CheckLanguageItem(int index) = 0;

    /// Starts (or restarts) the dialog's timer `id`; each period calls CCorletteDlg::OnTimer(id) on the
    /// user-interface thread.
    virtual void StartTimer(int id, int periodMs) = 0;

    /// Waits. On the user-interface thread the dialog keeps painting and serving workers' calls but takes no
    /// user input and runs no timer tick meanwhile; elsewhere it is a plain sleep.
    virtual void Wait(std::chrono::milliseconds duration) = 0;

    /// Ends the program at once with `code` (Quit).
    virtual void ExitProcess(int code) = 0;
};

}  // namespace corlette
