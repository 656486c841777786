// The controller's scheduler and the handlers that change the engine's state: the 50 ms timer, start-up,
// Stop/Start, Disconnect, Quit, the COM list and the device list, and the dialog's initial set-up.
#include "corlette/engine/control_ids.h"
#include "corlette/engine/corlette_dlg.h"
#include "corlette/engine/device_commands.h"
#include "platform/serial/port_enumeration.h"
#include "platform/text/text.h"

namespace corlette {

namespace {

using namespace std::chrono_literals;

const std::u16string kPrevCom = u"PrevCOM";
const std::u16string kPrevDevice = u"PrevDevice";
const std::u16string kPrevLang = u"PrevLang";

// A session that was told to end finishes its poll in flight within about a second.
constexpr auto kSessionEndBound = 5s;
// The session's own pause between the menu request and reading the reply.
constexpr auto kMenuReplyWait = 500ms;

// Clears the busy flag on every way out of a tick.
class TimerBusyGuard {
public:
    explicit TimerBusyGuard(Flag& busy) : m_busy(busy) { m_busy = true; }
    ~TimerBusyGuard() { m_busy = false; }
    TimerBusyGuard(const TimerBusyGuard&) = delete;
    TimerBusyGuard& operator=(const TimerBusyGuard&) = delete;

private:
    Flag& m_busy;
};

}  // namespace

bool CCorletteDlg::OnInitDialog()
{
    // The window-system parts (system menu, icon, caption) belong to the dialog itself.
    m_ui.Show(kIdFirmwareToFile, true);
    m_ui.Show(kIdCompareToFile, true);
    m_ui.Show(kIdStopStart, true);
    m_ui.CheckLanguageItem(0);
    m_ui.Enable(kIdAutoLoadOff, false);
    m_ui.SetFocus(kIdAutoLoadOn);
    const int row = m_profile.GetInt(kPrevDevice, 0) & 0xFF;
    m_ui.ComboSelect(kIdDeviceList, row);  // a row beyond the list leaves no selection
    return false;
}

void CCorletteDlg::OnShowWindow(bool /*visible*/, int status)
{
    if (status == 2) {
        RefreshPortList(RefreshMode::Refresh);
        return;
    }
    if (status != 0) {
        RefreshPortList(RefreshMode::ScanOnly);
        return;
    }
    // Start-up.
    RefreshPortList(RefreshMode::StartUp);
    OnTimer(kEngineTimerId);
    const std::u16string previous = m_profile.GetString(kPrevCom, std::u16string());
    m_ui.ComboSelect(kIdPortList, 0);
    for (size_t row = 0; row < m_portRowPaths.size(); ++row) {
        if (m_portRowPaths[row] == previous) {
            m_ui.ComboSelect(kIdPortList, static_cast<int>(row));
            break;
        }
    }
    OnPortListSelChange();
    m_portUnavailable = false;
    m_portListRefreshed = false;
    if (m_profile.GetInt(kPrevLang, 0) != 0) {
        OnLanguageEnglish();
    }
    m_ui.StartTimer(kEngineTimerId, 50);
}

void CCorletteDlg::OnTimer(int id)
{
    // A port that went away is taken in hand once its workers have let go of it, and watched for its return
    // as long as nothing else runs: the lists stay usable meanwhile, and choosing a port ends the watch.
    const bool engineIdle = id == kEngineTimerId && !m_timerBusy && !m_searching && m_searchIdle &&
                            !m_transferActive && !m_disconnecting && !m_deviceListOpen && !m_stopped &&
                            m_sessionIdle && !m_sessionActive && !m_fileDialogOpen;
    if (engineIdle && m_hPort.Lost()) {
        TimerBusyGuard busy(m_timerBusy);
        OnPortLost();
        return;
    }
    if (engineIdle && !m_lostPortPath.Get().empty()) {
        TimerBusyGuard busy(m_timerBusy);
        if (WatchForLostPort()) {
            return;
        }
    }
    if (m_timerBusy || m_searching || !m_searchIdle || m_portPath.Get().size() < 4 || m_transferActive ||
        m_disconnecting || m_deviceListOpen || m_stopped) {
        return;
    }
    TimerBusyGuard busy(m_timerBusy);
    if (id != kEngineTimerId || !m_sessionIdle || m_sessionActive) {
        return;
    }
    if (m_loadRequest) {
        m_loadRequest = false;
        m_transferActive = true;
        StartWorker(m_transferThreads.load);
        return;
    }
    if (m_readoutRequest) {
        if (!m_fileDialogOpen) {
            ChooseReadoutFile();
        }
        return;
    }
    if (m_sessionRequest) {
        m_sessionRequest = false;
        // The session counts as alive from here: a thread slow to start must not let the next tick begin a
        // search on the port the session is about to use.
        m_sessionIdle = false;
        StartWorker(&SessionThread);
        return;
    }
    if (m_portUnavailable) {
        if (!m_portListRefreshed) {
            OnShowWindow(true, 2);
            m_portListRefreshed = true;
        }
        return;
    }
    // Start a search. A port that went away while no worker used it (between two activities) is taken as
    // lost, as one a worker met; so is one not there at all once a loss has been seen (an adapter that is
    // pulled out again while it comes back): the status line says so and the watch waits for it, no box.
    if ((m_hPort.IsOpen() && !m_hPort.CheckPresent()) ||
        (m_portLosses > 0 && !platform::SerialDeviceExists(platform::Utf16ToUtf8(m_portPath.Get())))) {
        OnPortLost();
        return;
    }
    ClosePort();
    Wait(500ms);
    const bool opened = OpenPortForSession(m_portPath.Get()) == 1;
    m_skipStartPauses = false;
    if (opened) {
        // Until the search thread has ended (after the probe thread), nobody closes the port or starts a
        // session.
        m_searchIdle = false;
        m_probeRunning = true;
        m_searching = true;
        StartWorker(&SearchThread);
        StartWorker(&ProbeThread, true);
    } else {
        m_searching = false;
        m_portUnavailable = true;
    }
}

void CCorletteDlg::OnPortLost()
{
    const std::u16string path = m_hPort.IsOpen() ? platform::Utf8ToUtf16(m_hPort.Path()) : m_portPath.Get();
    ClosePort();
    ++m_portLosses;
    m_lostPortPath.Set(path.empty() ? m_portPath.Get() : path);
    // Nothing that was meant for the device that went away is started when a port comes back.
    m_loadRequest = false;
    m_readoutRequest = false;
    m_sessionRequest = false;
    // The controls as after a fresh start: the lists and Stop usable, the device's buttons off.
    m_ui.Enable(kIdFirmwareToFile, false);
    m_ui.Enable(kIdCompareToFile, false);
    m_ui.Enable(kIdDisconnect, false);
    m_ui.Enable(kIdAutoLoadOn, m_autoLoadPath.Get().empty());
    m_ui.Enable(kIdAutoLoadOff, !m_autoLoadPath.Get().empty());
    m_ui.Enable(kIdPortList, true);
    m_ui.Enable(kIdDeviceList, true);
    m_ui.Enable(kIdStopStart, true);
    m_ui.ProgressSetPos(0);
    ShowDeviceInfo(std::u16string());
    RefreshPortList(RefreshMode::Refresh);
    m_ui.SetText(kIdStatusLine, Say(text::kPortNotAvailable));
    // The timer opens nothing until the port is back (WatchForLostPort) or the user chooses one.
    m_portUnavailable = true;
    m_portListRefreshed = true;
    m_nextLostPortWatch = std::chrono::steady_clock::now() + kLostPortWatchInterval;
}

bool CCorletteDlg::WatchForLostPort()
{
    const auto now = std::chrono::steady_clock::now();
    if (now < m_nextLostPortWatch) {
        return false;
    }
    m_nextLostPortWatch = now + kLostPortWatchInterval;
    // Only the lost port is tried, so that the other ports of the machine are not opened every second.
    const std::u16string lost = m_lostPortPath.Get();
    {
        platform::SerialPort probe;
        if (probe.Open(platform::Utf16ToUtf8(lost)) != platform::SerialOpenError::None) {
            return true;
        }
    }
    // Back (the adapter plugged in again): the list as after a refresh, and the port chosen again as at
    // start-up, which also ends the watch; the next tick starts the search with the stored device row and
    // the armed file.
    m_portPath.Set(lost);
    RefreshPortList(RefreshMode::Refresh);
    if (m_ui.ComboSelection(kIdPortList) < 0) {
        return true;  // not listed yet (the scan found it held a moment ago): the next look tries again
    }
    OnPortListSelChange();
    return true;
}

void CCorletteDlg::OnStopStart()
{
    if (!m_stopped) {
        m_searching = false;
        m_stopped = true;
        m_ui.Enable(kIdAutoLoadOn, false);
        m_ui.Enable(kIdAutoLoadOff, false);
        m_ui.Enable(kIdPortList, false);
        m_ui.Enable(kIdDeviceList, false);
        WaitForSearchIdle();
        ClosePort();
        m_ui.ProgressSetPos(0);
        m_ui.SetText(kIdStopStart, Say(text::kStartButton));
        m_ui.SetText(kIdStatusLine, Say(text::kStatusStopped));
    } else {
        m_stopped = false;
        if (m_autoLoadPath.Get().empty()) {
            m_ui.Enable(kIdAutoLoadOn, true);
        } else {
            m_ui.Enable(kIdAutoLoadOff, true);
        }
        m_ui.Enable(kIdPortList, true);
        m_ui.Enable(kIdDeviceList, true);
        m_ui.SetText(kIdStopStart, Say(text::kStopButton));
    }
}

void CCorletteDlg::OnDisconnect()
{
    EndSession(false);
}

bool CCorletteDlg::EndSession(bool askPic32First)
{
    const bool ask = askPic32First && DeviceRow() == kRowPic32;
    if (!ask && !m_sessionActive) {
        return true;
    }
    m_disconnecting = true;
    m_sessionActive = false;
    if (ask) {
        // The menu question takes the place of the first pause: the session's poll in flight ends first.
        const auto bound = std::chrono::steady_clock::now() + kSessionEndBound;
        while (!m_sessionIdle && std::chrono::steady_clock::now() < bound) {
            Wait(20ms);
        }
    } else {
        Wait(1000ms);
    }
    ReadUntilQuiet();
    bool answered = true;
    if (ask) {
        SendCommand(kMenuCommand);
        Wait(kMenuReplyWait);
        std::u16string reply;
        ReadUntilQuiet(&reply);
        answered = reply.find(kMenuMarker) != std::u16string::npos;
    }
    if (answered) {
        SendCommand(kResetCommand);
        Wait(50ms);
    }
    m_searching = false;
    m_ui.ProgressSetPos(0);
    if (answered) {
        Wait(ask || DeviceRow() == kRowPic32 ? 2500ms : 1500ms);
    }
    m_disconnecting = false;
    m_portUnavailable = false;
    m_portListRefreshed = false;
    return answered;
}

bool CCorletteDlg::RefuseEndDuringTransfer()
{
    if (!m_transferActive) {
        return false;
    }
    m_ui.MessageBox(Say(text::kWaitForProcess), std::u16string(), MessageButtons::Ok,
                    MessageIcon::Information);
    return true;
}

bool CCorletteDlg::RefuseCloseDuringTransfer()
{
    const auto readoutRunning = [this] {
        const TransferOutcome outcome = m_transferOutcome.Get();
        return m_transferActive && outcome.kind == TransferKind::Readout && outcome.result == TransferResult::Running;
    };
    if (!readoutRunning()) {
        return RefuseEndDuringTransfer();
    }
    const MessageResult answer = m_ui.MessageBox(Say(text::kStopReadoutQuestion), std::u16string(),
                                                 MessageButtons::OkCancel, MessageIcon::Exclamation);
    if (answer != MessageResult::Ok) {
        return true;
    }
    // While the question was open the readout may have ended, and another transfer may have begun.
    if (!readoutRunning()) {
        return RefuseEndDuringTransfer();
    }
    m_cancelTransfer = true;
    return false;
}

void CCorletteDlg::OnQuit()
{
    if (RefuseEndDuringTransfer()) {
        return;
    }
    SendCommand(kResetCommand);  // with no port open the writes go nowhere
    m_ui.ExitProcess(0);
}

void CCorletteDlg::OnPortListDropDown()
{
    m_searching = false;
    m_portUnavailable = true;
    m_ui.ProgressSetPos(0);
}

void CCorletteDlg::OnPortListCloseUp()
{
    m_portUnavailable = false;
    m_portListRefreshed = false;
}

void CCorletteDlg::OnPortListSelChange()
{
    m_searching = false;
    m_portUnavailable = true;
    m_portListRefreshed = true;
    WaitForSearchIdle();
    ClosePort();
    int row = m_ui.ComboSelection(kIdPortList);
    if (row < 0) {
        if (m_ui.ComboCount(kIdPortList) == 0) {
            return;  // both flags stay set: the timer stays idle until a list is closed up
        }
        m_ui.ComboSelect(kIdPortList, 0);
        row = 0;
    }
    const std::u16string path = static_cast<size_t>(row) < m_portRowPaths.size()
                                    ? m_portRowPaths[static_cast<size_t>(row)]
                                    : std::u16string();
    m_portPath.Set(path);
    m_profile.WriteString(kPrevCom, path);
    m_lostPortPath.Set(std::u16string());  // a port chosen ends the watch for one that went away
    m_portUnavailable = false;
    m_portListRefreshed = false;
}

void CCorletteDlg::OnDeviceListDropDown()
{
    m_deviceListOpen = true;
    m_searching = false;
    m_ui.ProgressSetPos(0);
}

void CCorletteDlg::OnDeviceListCloseUp()
{
    m_profile.WriteInt(kPrevDevice, m_ui.ComboSelection(kIdDeviceList));
    m_portUnavailable = false;
    m_portListRefreshed = false;
    m_deviceListOpen = false;
}

void CCorletteDlg::OnDeviceListSelChange()
{
    OnPortListSelChange();
    OnAutoLoadOff();
}

}  // namespace corlette
