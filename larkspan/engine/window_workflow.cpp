#include "larkspan/engine/window_workflow.h"

#include <utility>

#include "larkspan/engine/larkspan_ui.h"
#include "larkspan/engine/window_layout.h"

namespace larkspan {

ExchangeRunner exchangeRunner(LarkspanExchanges& exchanges)
{
    return [&exchanges](Exchange exchange) {
        // the boxes have told the user how it ended
        switch (exchange) {
            case Exchange::Connect:
                (void)exchanges.connectCommand();
                return;
            case Exchange::Upload:
                (void)exchanges.upload();
                return;
            case Exchange::Download:
                (void)exchanges.download();
                return;
        }
    };
}

WindowWorkflow::WindowWorkflow(WorkflowWindow& window, DeviceSession& session, LarkspanSettings& settings,
                               Language language, std::ostream& diag, ExchangeRunner run,
                               std::function<void()> pump)
    : m_window(window),
      m_session(session),
      m_settings(settings),
      m_language(language),
      m_diag(diag),
      m_run(std::move(run))
{
    m_session.setHost(m_settings.host);
    m_session.setPortText(m_settings.portText);
    m_session.setLogin(m_settings.login);
    m_session.setPump(std::move(pump));
}

WindowWorkflow::~WindowWorkflow()
{
    m_session.setPump({});
    m_session.closeDevice();
}

WindowState WindowWorkflow::state() const
{
    if (m_askingToStop) {
        return WindowState::AskingToStop;
    }
    if (m_busy) {
        return WindowState::Exchanging;
    }
    return m_session.connected != 0 ? WindowState::Connected : WindowState::Unconnected;
}

void WindowWorkflow::command(int id)
{
    switch (id) {
        case kConnectButton:
        case kConnectItem:
            runExchange(Exchange::Connect, false);
            return;
        case kUploadButton:
        case kUploadItem:
            runExchange(Exchange::Upload, true);
            return;
        case kDownloadButton:
        case kDownloadItem:
            runExchange(Exchange::Download, true);
            return;
        case kExitButton:
            if (m_busy) {
                askToStop(AfterStop::Exit);
                return;
            }
            exitProgram();
            return;
        case kExitItem:
            // as the close box: closes the connection, or asks or waits while an exchange runs
            m_window.closeFromMenu();
            return;
        case kAboutItem:
            if (m_busy) {
                refuseCommand();
                return;
            }
            m_window.showAbout();
            return;
        default:
            return;
    }
}

void WindowWorkflow::fieldChanged(int id, const std::string& value)
{
    switch (id) {
        case kHostField:
            m_settings.host = cutToLimit(value, kHostLimit);
            m_session.setHost(m_settings.host);
            return;
        case kPortField:
            m_settings.portText = cutToLimit(value, kPortFieldLimit);
            m_session.setPortText(m_settings.portText);
            return;
        case kLoginField:
            m_settings.login = cutToLimit(value, kLoginLimit);
            m_session.setLogin(m_settings.login);
            return;
        default:
            return;
    }
}

void WindowWorkflow::escape()
{
    askToStop(AfterStop::Stay);
}

bool WindowWorkflow::closeRequested()
{
    if (m_busy) {
        // the running exchange ends first, at once when the user stops it
        askToStop(AfterStop::Close);
        return false;
    }
    m_session.closeDevice();
    return true;
}

LanguageSwitch WindowWorkflow::chooseLanguage(bool english)
{
    if (m_busy) {
        // no switch while an exchange runs
        refuseCommand();
        return LanguageSwitch::Refused;
    }
    const std::string before = m_settings.lang;
    m_settings.lang = english ? "en" : "de";
    if (!writeSettings(m_settings, m_diag)) {
        // a new instance would start in the old language: the window stays as it is and says why
        m_settings.lang = before;
        return LanguageSwitch::NotSaved;
    }
    m_window.startNewInstance();
    m_window.closeWindow();
    return LanguageSwitch::Switched;
}

void WindowWorkflow::restart()
{
    m_session.closeDevice();
    m_window.startNewInstance();
    if (m_busy) {
        m_closeAfterExchange = true;
    } else {
        m_window.closeWindow();
    }
}

void WindowWorkflow::runExchange(Exchange exchange, bool transfer)
{
    // one exchange at a time: a command that arrives while one runs is refused
    if (m_busy) {
        refuseCommand();
        return;
    }
    setExchangeRunning(true, transfer);
    m_run(exchange);
    setExchangeRunning(false, false);
    m_window.flushCaptions();
    if (m_exitAfterExchange) {
        m_exitAfterExchange = false;
        exitProgram();
    }
    if (m_closeAfterExchange) {
        m_closeAfterExchange = false;
        m_window.closeWindow();
    }
}

void WindowWorkflow::setExchangeRunning(bool running, bool transfer)
{
    m_busy = running;
    m_transferRunning = running && transfer;
    if (running) {
        m_stopRequested = false;
    }
    // While an exchange runs or the connection stands, the fields show the host, port and login in use, and
    // the settings file and the boxes name them; a new login after the disconnect takes new ones.
    m_window.exchangeRunning(running, running || m_session.connected != 0);
}

void WindowWorkflow::askToStop(AfterStop after)
{
    if (!m_busy || m_askingToStop) {
        return;
    }
    if (m_stopRequested) {
        // already stopping; a later close or exit still takes effect once it has ended
        noteAfterStop(after);
        return;
    }
    m_askingToStop = true;
    // the login waits on the device as a transfer does: the user may stop either
    const platform::Bilingual& question = m_transferRunning ? kStopQuestionText : kLoginStopQuestionText;
    const bool stop = m_window.askYesNo(std::u16string(question.In(m_language)));
    m_askingToStop = false;
    if (!stop) {
        return;
    }
    m_stopRequested = true;
    noteAfterStop(after);
}

void WindowWorkflow::noteAfterStop(AfterStop after)
{
    m_closeAfterExchange = m_closeAfterExchange || after == AfterStop::Close;
    m_exitAfterExchange = m_exitAfterExchange || after == AfterStop::Exit;
}

void WindowWorkflow::refuseCommand()
{
    const platform::Bilingual& notice = m_transferRunning ? kTransferBusyText : kExchangeBusyText;
    m_window.refuse(std::u16string(notice.In(m_language)));
}

void WindowWorkflow::exitProgram()
{
    m_session.closeDevice();
    m_window.exitProgram();
}

}  // namespace larkspan
