#pragma once

#include <functional>
#include <ostream>
#include <string>

#include "larkspan/engine/device_session.h"
#include "larkspan/engine/larkspan_exchanges.h"
#include "larkspan/engine/larkspan_settings.h"
#include "larkspan/engine/text_table.h"

namespace larkspan {

/// The exchanges a command of the window runs.
enum class Exchange { Connect, Upload, Download };

/// Runs one exchange to its end; the boxes tell the user how it ended.
using ExchangeRunner = std::function<void(Exchange)>;

/// The runner that runs `exchanges`' connect command (a connect or a disconnect), upload or download.
ExchangeRunner exchangeRunner(LarkspanExchanges& exchanges);

/// What the workflow needs from a main window: its widgets and its own ways to end.
class WorkflowWindow {
public:
    virtual ~WorkflowWindow() = default;

    /// An exchange starts or has ended: the busy pointer, Esc, the status line cleared at the end; the fields
    /// for host, port, login and password are read-only while `fieldsInUse`.
    virtual void exchangeRunning(bool running, bool fieldsInUse) = 0;
    /// A yes/no question ("Notion", question icon); true for yes.
    virtual bool askYesNo(const std::u16string& question) = 0;
    /// A command refused during an exchange: a beep and `notice` in the status bar for a while.
    virtual void refuse(const std::u16string& notice) = 0;
    /// Captions set during the exchange are shown now.
    virtual void flushCaptions() = 0;
    virtual void showAbout() = 0;
    /// Starts our own program anew in the start directory.
    virtual void startNewInstance() = 0;
    /// Closes the window as its close box does.
    virtual void closeWindow() = 0;
    /// The Exit menu item: the close box's path, taken from the window's event loop.
    virtual void closeFromMenu() = 0;
    /// Ends the program (the connection is closed).
    virtual void exitProgram() = 0;
};

/// Where the window stands; the commands act by it.
enum class WindowState { Unconnected, Connected, Exchanging, AskingToStop };

/// What became of a language chosen in the language box.
enum class LanguageSwitch {
    Refused,   ///< an exchange runs: the box shows the language in use again
    NotSaved,  ///< the settings file could not be written: the box shows the language in use again
    Switched,  ///< a new instance in the chosen language starts and this window closes
};

/// The main window's workflow, the same in every front end: one exchange at a time, the commands refused
/// while it runs, the question whether to stop it, and a close or exit asked for during it done once it has
/// ended.
class WindowWorkflow {
public:
    /// Gives `session` the host, port and login of `settings`, and `pump` to serve the window while it waits.
    WindowWorkflow(WorkflowWindow& window, DeviceSession& session, LarkspanSettings& settings,
                   Language language, std::ostream& diag, ExchangeRunner run, std::function<void()> pump);
    /// Takes the pump back and closes the connection.
    ~WindowWorkflow();
    WindowWorkflow(const WindowWorkflow&) = delete;
    WindowWorkflow& operator=(const WindowWorkflow&) = delete;

    WindowState state() const;
    /// An exchange runs (the login or a transfer).
    bool busy() const { return m_busy; }
    /// True once the user has said yes to stopping the running exchange.
    bool stopRequested() const { return m_stopRequested; }

    /// A button or menu item with `id` (window_layout.h, larkspan_ui.h); other ids do nothing.
    void command(int id);
    /// The host, port or login field (`id`) now reads `value` (UTF-8): the settings and the next login take
    /// it, cut to the field's limit.
    void fieldChanged(int id, const std::string& value);
    /// Esc: asks whether to stop the running exchange; nothing when none runs.
    void escape();
    /// The close box: true when the window may close now (the connection is closed); false while an exchange
    /// runs, which the user is asked to stop (on yes the window closes once it has ended).
    bool closeRequested();
    /// The user chose English (else German) in the language box.
    LanguageSwitch chooseLanguage(bool english);
    /// Starts a new instance and has this window close once the running command returns.
    void restart();

private:
    /// What the window does once a stopped exchange has ended.
    enum class AfterStop { Stay, Close, Exit };

    void runExchange(Exchange exchange, bool transfer);
    void setExchangeRunning(bool running, bool transfer);
    void askToStop(AfterStop after);
    void noteAfterStop(AfterStop after);
    void refuseCommand();
    void exitProgram();

    WorkflowWindow& m_window;
    DeviceSession& m_session;
    LarkspanSettings& m_settings;
    Language m_language;
    std::ostream& m_diag;
    ExchangeRunner m_run;
    bool m_busy = false;
    bool m_transferRunning = false;
    bool m_stopRequested = false;
    bool m_askingToStop = false;
    bool m_closeAfterExchange = false;
    bool m_exitAfterExchange = false;
};

}  // namespace larkspan
