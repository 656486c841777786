#include "corlette/engine/corlette_engine.h"

#include <thread>

#include "corlette/engine/control_ids.h"

namespace corlette {

CorletteEngine::CorletteEngine(ControlStore& ui, ProfileSettings& profile, TransferThreads transfers,
                               TransferLimits limits)
    : m_ui(ui), m_dlg(ui, profile, transfers, limits)
{
    if (m_ui.ComboCount(kIdDeviceList) == 0) {
        for (const char16_t* name : kDeviceRowNames) {
            m_ui.ComboAdd(kIdDeviceList, name);
        }
    }
}

CorletteEngine::~CorletteEngine() = default;

void CorletteEngine::AlsoListPort(const std::string& path)
{
    m_dlg.SetExtraPortPaths({path});
}

void CorletteEngine::ServeOnlyPort(const std::string& path)
{
    ServeOnlyPorts({path});
}

void CorletteEngine::ServeOnlyPorts(const std::vector<std::string>& paths)
{
    m_dlg.SetPortScope(paths);
    m_dlg.SetExtraPortPaths(paths);
}

void CorletteEngine::SkipStartPauses()
{
    m_dlg.m_skipStartPauses = true;
}

void CorletteEngine::SetWireObserver(platform::SerialPort::WireObserver observer)
{
    m_dlg.m_hPort.SetWireObserver(std::move(observer));
}

void CorletteEngine::Start()
{
    m_dlg.OnInitDialog();
    m_dlg.OnShowWindow(true, 0);
}

void CorletteEngine::RunTick()
{
    Tick();
    std::this_thread::sleep_for(kTickPeriod);
}

void CorletteEngine::Tick()
{
    m_dlg.OnTimer(kEngineTimerId);
    if (m_observer) {
        EngineView view = View();
        if (!(view == m_lastView)) {
            m_lastView = view;
            m_observer(m_lastView);
        }
    }
}

void CorletteEngine::SetObserver(std::function<void(const EngineView&)> observer)
{
    m_observer = std::move(observer);
}

std::vector<std::u16string> CorletteEngine::OpenablePorts()
{
    std::vector<std::u16string> paths;
    for (auto& path : m_dlg.ScanPorts()) {
        if (!path.empty()) {
            paths.push_back(std::move(path));
        }
    }
    return paths;
}

bool CorletteEngine::ChoosePort(const std::u16string& name)
{
    m_dlg.OnShowWindow(true, 1);
    for (int row = 0; row < m_ui.ComboCount(kIdPortList); ++row) {
        if (m_ui.ComboRowText(kIdPortList, row) == name) {
            m_ui.ComboSelect(kIdPortList, row);
            m_dlg.OnPortListSelChange();
            return true;
        }
    }
    return false;
}

void CorletteEngine::ChooseDeviceRow(int row)
{
    m_ui.ComboSelect(kIdDeviceList, row);
    m_dlg.OnDeviceListSelChange();
}

void CorletteEngine::PickDeviceRow(int row)
{
    m_dlg.OnDeviceListDropDown();
    ChooseDeviceRow(row);
    m_dlg.OnDeviceListCloseUp();
}

void CorletteEngine::ArmFile()
{
    m_dlg.m_transferOutcome.Set({});
    m_dlg.OnAutoLoadOn();
}

void CorletteEngine::DisarmFile()
{
    m_dlg.OnAutoLoadOff();
}

void CorletteEngine::ReadOut()
{
    m_dlg.m_transferOutcome.Set({});
    m_dlg.OnFirmwareToFile();
}

void CorletteEngine::Compare()
{
    m_dlg.m_transferOutcome.Set({});
    m_dlg.OnCompareToFile();
}

void CorletteEngine::Disconnect()
{
    m_dlg.OnDisconnect();
}

bool CorletteEngine::DisconnectIfAnswering()
{
    return m_dlg.EndSession(true);
}

bool CorletteEngine::ResetDevice()
{
    return m_dlg.m_sessionActive && DisconnectIfAnswering();
}

void CorletteEngine::StopStart()
{
    m_dlg.OnStopStart();
}

void CorletteEngine::StopTransfer()
{
    m_dlg.m_cancelTransfer = true;
}

void CorletteEngine::SetLanguage(bool english)
{
    if (english) {
        m_dlg.OnLanguageEnglish();
    } else {
        m_dlg.OnLanguageGerman();
    }
}

void CorletteEngine::ShowHelp()
{
    m_dlg.OnHelp();
}

void CorletteEngine::ShowInfo()
{
    m_dlg.OnInfo();
}

EngineView CorletteEngine::View()
{
    EngineView view = Shown(m_ui);
    view.english = m_dlg.m_english;
    view.portLosses = m_dlg.m_portLosses;
    view.portLost = m_dlg.m_hPort.Lost();
    view.portOpen = m_dlg.m_hPort.IsOpen();
    view.lostPortPath = m_dlg.m_lostPortPath.Get();
    view.transferActive = m_dlg.m_transferActive;
    view.loadStarting = m_dlg.m_loadRequest;
    view.readoutStarting = m_dlg.m_readoutRequest;
    view.sessionActive = m_dlg.m_sessionActive;
    view.sessionIdle = m_dlg.m_sessionIdle;
    view.sessionPolls = m_dlg.m_sessionPolls;
    view.deviceReply = m_dlg.m_deviceReply.Get();
    view.searching = m_dlg.m_searching;
    view.searchIdle = m_dlg.m_searchIdle;
    view.portPath = m_dlg.m_portPath.Get();
    view.portMissing =
        view.portPath.empty() || (m_dlg.m_portUnavailable && m_dlg.m_portListRefreshed);
    view.armedFile = m_dlg.m_autoLoadPath.Get();
    view.bulkBytesWritten = m_dlg.m_bulkBytesWritten;
    view.identification = m_dlg.m_identification.Get();
    view.transferOutcome = m_dlg.m_transferOutcome.Get();
    return view;
}

EngineView CorletteEngine::Shown(ControlStore& ui)
{
    EngineView view;
    view.status = ui.Text(kIdStatusLine);
    view.progress = ui.ProgressState();
    return view;
}

}  // namespace corlette
