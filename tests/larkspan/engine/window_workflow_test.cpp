// The main window's workflow, the same under both windows: every command in every state, as one table.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "larkspan/engine/device_session.h"
#include "larkspan/engine/larkspan_settings.h"
#include "larkspan/engine/larkspan_ui.h"
#include "larkspan/engine/text_table.h"
#include "larkspan/engine/window_layout.h"
#include "larkspan/engine/window_workflow.h"
#include "tests/platform/temp_folder.h"

namespace larkspan {
namespace {

/// The commands a user gives; the connect button and item read "Disconnect" while the connection stands.
enum class Command {
    ConnectButton,
    ConnectItem,
    UploadButton,
    UploadItem,
    DownloadButton,
    DownloadItem,
    Language,
    About,
    // The two exits are separate cases: the button leads to exitProgram(), while the menu item
    // goes through closeFromMenu() and so takes the close path.
    ExitButton,
    ExitItem,
    Escape,
    CloseBox,
};

/// Where the window stands when the command comes.
enum class Where {
    Unconnected,
    Connected,
    // This and TransferRunning both show as "exchanging"; they differ in the wording of the
    // refusal and of the stop question, logged as "login" or "transfer".
    LoginRunning,     ///< the connect command's exchange runs
    TransferRunning,  ///< an upload runs
    AskingToStop,     ///< the question whether to stop the running upload waits for the user
};

// The words are part of the expected logs in the tables below, so changing one here means changing
// the rows too.
const char* nameOf(WindowState state)
{
    switch (state) {
        case WindowState::Unconnected:
            return "unconnected";
        case WindowState::Connected:
            return "connected";
        case WindowState::Exchanging:
            return "exchanging";
        case WindowState::AskingToStop:
            return "asking";
    }
    // Reached only by a value outside the enumerators above; no expected log holds "?", so it
    // would show up as a mismatch.
    return "?";
}

/// A window that writes down what the workflow has it do, in words of the test, and answers the stop
/// question from `answers`.
class FakeWindow : public WorkflowWindow {
public:
    // `fieldsInUse` is written down only when an exchange ends: (false, true) gives "off(fields in
    // use)", while a start gives "on" whatever the flag says.
    void exchangeRunning(bool running, bool fieldsInUse) override
    {
        say(running ? "on" : (fieldsInUse ? "off(fields in use)" : "off"));
    }
    bool askYesNo(const std::u16string& question) override
    {
        // Compared with the English texts because the fixture builds its workflow with
        // Language::English; a question in another language or with other wording is logged as
        // "ask(?)" and fails the row.
        say(question == kStopQuestionText.In(Language::English)        ? "ask(transfer)"
            : question == kLoginStopQuestionText.In(Language::English) ? "ask(login)"
                                                                       : "ask(?)");
        // Runs after the question is logged and before it is answered, which is how a test gives a
        // command while the question is open. The callable sits in a local while it runs, so a
        // nested question or a newly set callback cannot replace it in mid-call.
        if (onAsk) {
            auto inner = std::move(onAsk);
            inner();
        }
        // With no answer queued the user says no. With `answers` at {true}, the first question
        // gets a yes and a second one a no. The front is taken only after the callback, so a
        // question nested in it would use up an answer first.
        const bool yes = !answers.empty() && answers.front();
        if (!answers.empty()) {
            answers.erase(answers.begin());
        }
        return yes;
    }
    void refuse(const std::u16string& notice) override
    {
        // Tells which kind of exchange the workflow names in its refusal; as with the questions,
        // only the English texts are recognised.
        say(notice == kTransferBusyText.In(Language::English)   ? "refuse(transfer)"
            : notice == kExchangeBusyText.In(Language::English) ? "refuse(login)"
                                                                : "refuse(?)");
    }
    // Leaves no trace in the log, so the tables say nothing about when captions are flushed.
    void flushCaptions() override {}
    void showAbout() override { say("about"); }
    void startNewInstance() override { say("start"); }
    // Like the other actions here it only records the call. Nothing is really closed, so a test
    // can still read the workflow's state and use it again afterwards.
    void closeWindow() override { say("close"); }
    void closeFromMenu() override
    {
        // as both windows do: the menu item takes the close box's path
        say("menu");
        // closeRequested() has returned before its word is logged, so a question it asks stands in
        // between: "menu ask(login) waits".
        say(workflow->closeRequested() ? "closes" : "waits");
    }
    void exitProgram() override { say("exit"); }

    // Puts one space between words and none before the first, so the logs can be compared as whole
    // strings: "on", then "off", gives "on off".
    void say(const std::string& word) { log += log.empty() ? word : " " + word; }

    // Not owned. The fixture sets it once both objects exist; closeFromMenu() must not be called
    // before that.
    WindowWorkflow* workflow = nullptr;
    std::string log;
    // Used up from the front, one for each question.
    std::vector<bool> answers;
    // Called while a question is open; empty unless a test needs something to happen at that
    // moment.
    std::function<void()> onAsk;
};

// GoogleTest builds a new fixture for each TEST_F, but the table tests run all their rows on one
// fixture. They therefore clear the log and set up whatever an earlier row may have changed.
class WindowWorkflowTest : public ::testing::Test {
protected:
    // The members, the workflow among them, are already built when this body runs. The workflow
    // still has to see these values and later changes to m_settings, so it must work on this very
    // object and not on a copy. The settings path lies in the temporary folder, so a language
    // switch writes there and not to a real settings file.
    WindowWorkflowTest()
    {
        m_settings.lang = "en";
        m_settings.settingsPath = m_folder.Path() / "Larkspan.ini";
        m_settings.startDir = m_folder.Path();
        m_window.workflow = &m_workflow;
    }

    /// Gives `command` as the window passes it on.
    void give(Command command)
    {
        // Buttons and menu items go in under their own ids, as separate commands, so each id's
        // route through the workflow is tested and not just one of the pair.
        switch (command) {
            case Command::ConnectButton:
                return m_workflow.command(kConnectButton);
            case Command::ConnectItem:
                return m_workflow.command(kConnectItem);
            case Command::UploadButton:
                return m_workflow.command(kUploadButton);
            case Command::UploadItem:
                return m_workflow.command(kUploadItem);
            case Command::DownloadButton:
                return m_workflow.command(kDownloadButton);
            case Command::DownloadItem:
                return m_workflow.command(kDownloadItem);
            case Command::Language: {
                const LanguageSwitch result = m_workflow.chooseLanguage(false);
                // The result word comes after whatever the call itself caused: a successful switch
                // reads "start close switched", a refused one "refuse(login) kept".
                m_window.say(result == LanguageSwitch::Switched  ? "switched"
                             : result == LanguageSwitch::Refused ? "kept"
                                                                 : "not saved");
                return;
            }
            case Command::About:
                return m_workflow.command(kAboutItem);
            case Command::ExitButton:
                return m_workflow.command(kExitButton);
            case Command::ExitItem:
                return m_workflow.command(kExitItem);
            case Command::Escape:
                return m_workflow.escape();
            case Command::CloseBox:
                // The argument is evaluated before say() runs, so the question comes first in the
                // log: "ask(login) waits".
                m_window.say(m_workflow.closeRequested() ? "closes" : "waits");
                return;
        }
    }

    /// Gives `command` while the window stands at `where`; the log holds what the command brought about, up
    /// to the end of a running exchange, then the state the window is left in.
    std::string run(Where where, Command command)
    {
        // Set afresh for each cell, because the exit and close rows that start connected end
        // unconnected. The running and asking cases start unconnected, which is why their rows end
        // in "unconnected".
        m_session.connected = where == Where::Connected ? 1 : 0;
        switch (where) {
            case Where::Unconnected:
            case Where::Connected:
                // No m_inExchange is set here, so an exchange this command starts ends at once and
                // the log keeps its whole course, as in "on run(upload) off".
                give(command);
                break;
            case Where::LoginRunning:
            case Where::TransferRunning:
                // Called from within the exchange that the command below starts. Clearing the log
                // drops "on run(...)", so the row begins with the state the command met. For About
                // during a login: "exchanging", then "refuse(login)", then "off" when this
                // returns.
                m_inExchange = [this, command] {
                    m_window.log.clear();
                    m_window.say(nameOf(m_workflow.state()));
                    give(command);
                };
                m_workflow.command(where == Where::LoginRunning ? kConnectButton : kUploadButton);
                break;
            case Where::AskingToStop:
                // Two callbacks are nested: the upload runs this one, escape() raises the stop
                // question, and the window's onAsk then gives the command under test. The inner
                // clear also drops "ask(transfer)", so a further "ask" in the log would be a
                // second question. For Escape nothing is added, leaving "asking off |
                // unconnected".
                m_inExchange = [this, command] {
                    // the user does not stop: the command came while the question was open
                    m_window.onAsk = [this, command] {
                        m_window.log.clear();
                        m_window.say(nameOf(m_workflow.state()));
                        give(command);
                    };
                    m_workflow.escape();
                };
                m_workflow.command(kUploadButton);
                break;
        }
        // What stands after the bar is the state once everything has returned, not something the
        // window was told.
        m_window.say("|");
        m_window.say(nameOf(m_workflow.state()));
        return m_window.log;
    }

    // The order of these members matters: m_workflow is given references to the ones above it, so
    // it is declared last, built after them and destroyed before them.
    platform_tests::TempFolder m_folder;
    LarkspanSettings m_settings;
    DeviceSession m_session;
    std::ostringstream m_diag;
    FakeWindow m_window;
    /// What happens while the exchange runs; the exchange ends when it returns.
    std::function<void()> m_inExchange;
    WindowWorkflow m_workflow{m_window,
                              m_session,
                              m_settings,
                              Language::English,
                              m_diag,
                              [this](Exchange exchange) {
                                  // Stands in for the real exchange and runs inside the workflow's
                                  // command() call. It never touches m_session, so "run(connect)"
                                  // from an unconnected start still ends in "unconnected".
                                  m_window.say(exchange == Exchange::Connect  ? "run(connect)"
                                               : exchange == Exchange::Upload ? "run(upload)"
                                                                              : "run(download)");
                                  if (m_inExchange) {
                                      // Held in a local during the call, so that the callback can
                                      // set m_inExchange anew without destroying the function
                                      // being executed. Tests set it again for each exchange they
                                      // want to act in.
                                      auto inner = std::move(m_inExchange);
                                      inner();
                                  }
                              },
                              {}};
};

// One row of the table: the command, the situation it comes in, and the exact log that run() must
// return.
struct Cell {
    Command command;
    Where where;
    const char* log;
};

// While no exchange runs, a command runs at once; while one runs, an exchange, About or a language switch is
// refused with a word on what runs, and Esc, Exit and the close box ask whether to stop it (here the answer
// is no); while that question is open, they do nothing more.
const Cell kMatrix[] = {
    {Command::ConnectButton, Where::Unconnected, "on run(connect) off | unconnected"},
    {Command::ConnectButton, Where::Connected, "on run(connect) off(fields in use) | connected"},
    {Command::ConnectButton, Where::LoginRunning, "exchanging refuse(login) off | unconnected"},
    {Command::ConnectButton, Where::TransferRunning, "exchanging refuse(transfer) off | unconnected"},
    {Command::ConnectButton, Where::AskingToStop, "asking refuse(transfer) off | unconnected"},

    {Command::ConnectItem, Where::Unconnected, "on run(connect) off | unconnected"},
    {Command::ConnectItem, Where::Connected, "on run(connect) off(fields in use) | connected"},
    {Command::ConnectItem, Where::LoginRunning, "exchanging refuse(login) off | unconnected"},
    {Command::ConnectItem, Where::TransferRunning, "exchanging refuse(transfer) off | unconnected"},
    {Command::ConnectItem, Where::AskingToStop, "asking refuse(transfer) off | unconnected"},

    {Command::UploadButton, Where::Unconnected, "on run(upload) off | unconnected"},
    {Command::UploadButton, Where::Connected, "on run(upload) off(fields in use) | connected"},
    {Command::UploadButton, Where::LoginRunning, "exchanging refuse(login) off | unconnected"},
    {Command::UploadButton, Where::TransferRunning, "exchanging refuse(transfer) off | unconnected"},
    {Command::UploadButton, Where::AskingToStop, "asking refuse(transfer) off | unconnected"},

    {Command::UploadItem, Where::Unconnected, "on run(upload) off | unconnected"},
    {Command::UploadItem, Where::Connected, "on run(upload) off(fields in use) | connected"},
    {Command::UploadItem, Where::LoginRunning, "exchanging refuse(login) off | unconnected"},
    {Command::UploadItem, Where::TransferRunning, "exchanging refuse(transfer) off | unconnected"},
    {Command::UploadItem, Where::AskingToStop, "asking refuse(transfer) off | unconnected"},

    {Command::DownloadButton, Where::Unconnected, "on run(download) off | unconnected"},
    {Command::DownloadButton, Where::Connected, "on run(download) off(fields in use) | connected"},
    {Command::DownloadButton, Where::LoginRunning, "exchanging refuse(login) off | unconnected"},
    {Command::DownloadButton, Where::TransferRunning, "exchanging refuse(transfer) off | unconnected"},
    {Command::DownloadButton, Where::AskingToStop, "asking refuse(transfer) off | unconnected"},

    {Command::DownloadItem, Where::Unconnected, "on run(download) off | unconnected"},
    {Command::DownloadItem, Where::Connected, "on run(download) off(fields in use) | connected"},
    {Command::DownloadItem, Where::LoginRunning, "exchanging refuse(login) off | unconnected"},
    {Command::DownloadItem, Where::TransferRunning, "exchanging refuse(transfer) off | unconnected"},
    {Command::DownloadItem, Where::AskingToStop, "asking refuse(transfer) off | unconnected"},

    {Command::Language, Where::Unconnected, "start close switched | unconnected"},
    {Command::Language, Where::Connected, "start close switched | connected"},
    {Command::Language, Where::LoginRunning, "exchanging refuse(login) kept off | unconnected"},
    {Command::Language, Where::TransferRunning, "exchanging refuse(transfer) kept off | unconnected"},
    {Command::Language, Where::AskingToStop, "asking refuse(transfer) kept off | unconnected"},

    {Command::About, Where::Unconnected, "about | unconnected"},
    {Command::About, Where::Connected, "about | connected"},
    {Command::About, Where::LoginRunning, "exchanging refuse(login) off | unconnected"},
    {Command::About, Where::TransferRunning, "exchanging refuse(transfer) off | unconnected"},
    {Command::About, Where::AskingToStop, "asking refuse(transfer) off | unconnected"},

    {Command::ExitButton, Where::Unconnected, "exit | unconnected"},
    {Command::ExitButton, Where::Connected, "exit | unconnected"},
    {Command::ExitButton, Where::LoginRunning, "exchanging ask(login) off | unconnected"},
    {Command::ExitButton, Where::TransferRunning, "exchanging ask(transfer) off | unconnected"},
    {Command::ExitButton, Where::AskingToStop, "asking off | unconnected"},

    {Command::ExitItem, Where::Unconnected, "menu closes | unconnected"},
    {Command::ExitItem, Where::Connected, "menu closes | unconnected"},
    {Command::ExitItem, Where::LoginRunning, "exchanging menu ask(login) waits off | unconnected"},
    {Command::ExitItem, Where::TransferRunning, "exchanging menu ask(transfer) waits off | unconnected"},
    {Command::ExitItem, Where::AskingToStop, "asking menu waits off | unconnected"},

    {Command::Escape, Where::Unconnected, "| unconnected"},
    {Command::Escape, Where::Connected, "| connected"},
    {Command::Escape, Where::LoginRunning, "exchanging ask(login) off | unconnected"},
    {Command::Escape, Where::TransferRunning, "exchanging ask(transfer) off | unconnected"},
    {Command::Escape, Where::AskingToStop, "asking off | unconnected"},

    {Command::CloseBox, Where::Unconnected, "closes | unconnected"},
    {Command::CloseBox, Where::Connected, "closes | unconnected"},
    {Command::CloseBox, Where::LoginRunning, "exchanging ask(login) waits off | unconnected"},
    {Command::CloseBox, Where::TransferRunning, "exchanging ask(transfer) waits off | unconnected"},
    {Command::CloseBox, Where::AskingToStop, "asking waits off | unconnected"},
};

// No answers are queued in this test, so each stop question is answered with no and the exchange
// runs to its end.
TEST_F(WindowWorkflowTest, EveryCommandInEveryState)
{
    for (const Cell& cell : kMatrix) {
        // each cell from a fresh start: nothing left from the cell before
        m_window.log.clear();
        // A successful language switch leaves "de" in the settings, so the next cell has to be put
        // back to English.
        m_settings.lang = "en";
        // A failure prints both enumerators as numbers counted from 0 in declaration order:
        // "command 6 at 3" is Language at TransferRunning.
        EXPECT_EQ(run(cell.where, cell.command), cell.log)
            << "command " << static_cast<int>(cell.command) << " at " << static_cast<int>(cell.where);
        // All cells share one workflow, so an exchange still marked as running, or a stop left
        // standing, would falsify the cells that follow.
        EXPECT_FALSE(m_workflow.busy());
        EXPECT_FALSE(m_workflow.stopRequested());
    }
}

// One row for a stop that the user confirms; the log starts inside the upload, after "on
// run(upload)" has been cleared away.
struct StopCase {
    const char* name;
    Command first;  ///< asks, and the user says yes
    bool second;    ///< a later command in the same exchange
    // Read only if `second` is true; the rows without a second command hold Escape here merely to
    // fill the place.
    Command then;
    const char* log;
};

// On yes the exchange stops at its next step; a close or exit asked for is done once it has ended, also one
// asked for again while it stops (without a second question).
const StopCase kStops[] = {
    {"EscStays", Command::Escape, false, Command::Escape, "ask(transfer) stop off | unconnected"},
    {"ExitButtonExitsAfter", Command::ExitButton, false, Command::Escape,
     "ask(transfer) stop off exit | unconnected"},
    {"CloseBoxClosesAfter", Command::CloseBox, false, Command::Escape,
     "ask(transfer) waits stop off close | unconnected"},
    {"ExitItemClosesAfter", Command::ExitItem, false, Command::Escape,
     "menu ask(transfer) waits stop off close | unconnected"},
    {"EscThenEscAsksOnce", Command::Escape, true, Command::Escape, "ask(transfer) stop off | unconnected"},
    {"EscThenExitButton", Command::Escape, true, Command::ExitButton,
     "ask(transfer) stop off exit | unconnected"},
    {"EscThenCloseBox", Command::Escape, true, Command::CloseBox,
     "ask(transfer) stop waits off close | unconnected"},
    {"CloseThenExitDoesBoth", Command::CloseBox, true, Command::ExitButton,
     "ask(transfer) waits stop off exit close | unconnected"},
    {"StoppingStillRefuses", Command::Escape, true, Command::UploadButton,
     "ask(transfer) stop refuse(transfer) off | unconnected"},
};

TEST_F(WindowWorkflowTest, AYesStopsAndDoesWhatWasAskedOnceEnded)
{
    for (const StopCase& stop : kStops) {
        SCOPED_TRACE(stop.name);
        m_window.log.clear();
        // Just one yes: a second question would be answered with no and would also appear in the
        // log as another "ask(transfer)".
        m_window.answers = {true};
        bool stopSeen = false;
        // Capturing locals by reference works because command() below runs this before it returns.
        // For CloseThenExitDoesBoth, the close box logs "ask(transfer) waits", the test adds
        // "stop", the exit button logs nothing yet, and after "off" come "exit" and "close", in
        // that order.
        m_inExchange = [&] {
            m_window.log.clear();
            give(stop.first);
            stopSeen = m_workflow.stopRequested();
            if (stopSeen) {
                // This word comes from the test, not from the window. It marks the point between
                // the two commands at which the stop was already standing.
                m_window.say("stop");
            }
            if (stop.second) {
                give(stop.then);
            }
        };
        m_workflow.command(kUploadButton);
        m_window.say("|");
        m_window.say(nameOf(m_workflow.state()));
        EXPECT_EQ(m_window.log, stop.log);
        EXPECT_TRUE(stopSeen);
        // the next exchange starts without the stop
        m_inExchange = [&] { stopSeen = m_workflow.stopRequested(); };
        m_window.log.clear();
        m_workflow.command(kDownloadButton);
        // stopSeen was true after the upload, so false here shows both that the download reached
        // the callback and that it began without a stop.
        EXPECT_FALSE(stopSeen);
        // No "exit" or "close" follows this time: what was asked for during the upload is done
        // once and not repeated after the next exchange.
        EXPECT_EQ(m_window.log, "on run(download) off");
    }
}

TEST_F(WindowWorkflowTest, RestartClosesAtOnceOrOnceTheExchangeHasEnded)
{
    // Starting connected shows that restart() also ends the connection, since the state read
    // afterwards is Unconnected.
    m_session.connected = 1;
    m_workflow.restart();
    EXPECT_EQ(m_window.log, "start close");
    EXPECT_EQ(m_workflow.state(), WindowState::Unconnected);

    m_window.log.clear();
    // The new instance is started at once, even in the middle of an exchange; only the close waits
    // until the exchange is over, hence "start off close".
    m_inExchange = [this] {
        m_window.log.clear();
        m_workflow.restart();
    };
    m_workflow.command(kConnectButton);
    EXPECT_EQ(m_window.log, "start off close");
}

TEST_F(WindowWorkflowTest, TheFieldsGoToTheSettingsAndTheNextLoginCutToTheirLimits)
{
    // Must be longer than each limit below. With a limit above 100 nothing would be cut and the
    // comparison with `limit` characters would fail.
    const std::string longText(100, 'x');
    const struct {
        int id;
        size_t limit;
        // Pointers to members let one loop serve all three fields: for kHostField, the call
        // through inSession is m_session.host() and inSettings selects m_settings.host.
        const std::string& (DeviceSession::*inSession)() const;
        std::string LarkspanSettings::*inSettings;
    } fields[] = {
        {kHostField, kHostLimit, &DeviceSession::host, &LarkspanSettings::host},
        {kPortField, kPortFieldLimit, &DeviceSession::portText, &LarkspanSettings::portText},
        {kLoginField, kLoginLimit, &DeviceSession::login, &LarkspanSettings::login},
    };
    for (const auto& field : fields) {
        m_workflow.fieldChanged(field.id, longText);
        EXPECT_EQ(m_settings.*field.inSettings, std::string(field.limit, 'x')) << field.id;
        EXPECT_EQ((m_session.*field.inSession)(), m_settings.*field.inSettings) << field.id;
        // A short text replaces the cut one and arrives whole. The port field takes it too, so its
        // text is passed on without being checked as a number.
        m_workflow.fieldChanged(field.id, "10.0.0.7");
        EXPECT_EQ((m_session.*field.inSession)(), "10.0.0.7") << field.id;
    }
    // the password field and the others are not settings
    const LarkspanSettings before = m_settings;
    m_workflow.fieldChanged(kPasswordField, "secret");
    m_workflow.fieldChanged(kFileField, "secret");
    EXPECT_EQ(m_settings.host, before.host);
    EXPECT_EQ(m_settings.login, before.login);
    EXPECT_EQ(m_settings.portText, before.portText);
}

TEST_F(WindowWorkflowTest, ALanguageThatCannotBeKeptLeavesTheWindowAsItIs)
{
    // Changed after the workflow was built, so the flag has to be looked up when the language is
    // chosen.
    m_settings.writable = false;
    EXPECT_EQ(m_workflow.chooseLanguage(false), LanguageSwitch::NotSaved);
    EXPECT_EQ(m_settings.lang, "en");
    // The empty log shows that a failed save comes before any visible step: no new instance is
    // started and this window is not closed.
    EXPECT_EQ(m_window.log, "");

    m_settings.writable = true;
    // From "en", the argument false selects "de"; the same call that failed above succeeds once
    // the settings can be written.
    EXPECT_EQ(m_workflow.chooseLanguage(false), LanguageSwitch::Switched);
    EXPECT_EQ(m_settings.lang, "de");
    // The switch has to reach the disk, because a new instance reads its language from the
    // settings file. Only the file's existence is checked here, not its content.
    EXPECT_TRUE(std::filesystem::exists(m_settings.settingsPath));
}

}  // namespace
}  // namespace larkspan
