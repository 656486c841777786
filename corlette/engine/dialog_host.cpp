#include "corlette/engine/dialog_host.h"

#include "corlette/engine/control_ids.h"
#include "corlette/engine/corlette_dlg.h"
#include "corlette/engine/profile_settings.h"

namespace corlette {

DialogHost::DialogHost() = default;

DialogHost::~DialogHost() = default;

bool DialogHost::IsMirroredList(int id)
{
    return id == kIdPortList || id == kIdDeviceList;
}

int DialogHost::ComboSelection(int id)
{
    if (id == kIdPortList) {
        return m_portListRow;
    }
    if (id == kIdDeviceList) {
        return m_deviceListRow;
    }
    return WindowComboSelection(id);
}

std::optional<DialogCommand> DialogHost::CommandOf(int id)
{
    struct Entry {
        int id;
        DialogCommand command;
    };
    static constexpr Entry kCommands[] = {
        {kIdAutoLoadOn, DialogCommand::AutoLoadOn},
        {kIdAutoLoadOff, DialogCommand::AutoLoadOff},
        {kIdFirmwareToFile, DialogCommand::FirmwareToFile},
        {kIdCompareToFile, DialogCommand::CompareToFile},
        {kIdHelp, DialogCommand::Help},
        {kIdInfo, DialogCommand::Info},
        {kIdQuit, DialogCommand::Quit},
        {kIdDisconnect, DialogCommand::Disconnect},
        {kIdStopStart, DialogCommand::StopStart},
        {kMenuLanguageGerman, DialogCommand::LanguageGerman},
        {kMenuLanguageEnglish, DialogCommand::LanguageEnglish},
    };
    for (const Entry& entry : kCommands) {
        if (entry.id == id) {
            return entry.command;
        }
    }
    return std::nullopt;
}

DialogCommand DialogHost::ListCommand(int id, ListEvent event)
{
    const bool port = id == kIdPortList;
    switch (event) {
    case ListEvent::DropDown: return port ? DialogCommand::PortListDropDown : DialogCommand::DeviceListDropDown;
    case ListEvent::CloseUp: return port ? DialogCommand::PortListCloseUp : DialogCommand::DeviceListCloseUp;
    case ListEvent::SelChange: break;
    }
    return port ? DialogCommand::PortListSelChange : DialogCommand::DeviceListSelChange;
}

void DialogHost::MirrorSelection(int id, int row)
{
    if (IsMirroredList(id)) {
        (id == kIdPortList ? m_portListRow : m_deviceListRow).store(row < 0 ? -1 : row);
    }
}

void DialogHost::CreateController(std::unique_ptr<ProfileSettings> profile, TransferThreads transfers)
{
    m_profile = std::move(profile);
    m_controller = std::make_unique<CCorletteDlg>(*this, *m_profile, transfers);
}

void DialogHost::BeginClosing()
{
    m_ticking = false;
    CloseHandOver();
}

void DialogHost::ShutDownController()
{
    BeginClosing();
    // The controller's destructor joins its workers; in closing mode none of them waits for the window.
    m_controller.reset();
}

void DialogHost::AlsoListPorts(std::vector<std::string> paths)
{
    if (m_controller) {
        m_controller->SetExtraPortPaths(std::move(paths));
    }
}

void DialogHost::RunCommand(DialogCommand command)
{
    Dispatch([command](CCorletteDlg& dlg) { dlg.Run(command); });
}

void DialogHost::RunInitDialog()
{
    Dispatch([](CCorletteDlg& dlg) { dlg.OnInitDialog(); });
}

void DialogHost::RunShowWindow(bool visible, int status)
{
    Dispatch([visible, status](CCorletteDlg& dlg) { dlg.OnShowWindow(visible, status); });
}

void DialogHost::Dispatch(const std::function<void(CCorletteDlg&)>& handler)
{
    if (!m_controller) {
        return;
    }
    ++m_handlerDepth;
    handler(*m_controller);
    --m_handlerDepth;
    if (m_handlerDepth == 0 && m_deferredResult) {
        const int result = *m_deferredResult;
        m_deferredResult.reset();
        End(result);
    }
}

bool DialogHost::EndRefused(EndRequest request)
{
    // A load cut off mid-image would leave the device without firmware, but a readout, which leaves the
    // device as it was, may be stopped.
    bool refused = false;
    Dispatch([&refused, request](CCorletteDlg& dlg) {
        refused = request == EndRequest::Cancel ? dlg.RefuseCloseDuringTransfer() : dlg.RefuseEndDuringTransfer();
    });
    return refused;
}

void DialogHost::End(int result)
{
    if (m_handlerDepth > 0) {
        m_deferredResult = result;
        return;
    }
    ShutDownController();
    EndWindow(result);
}

void DialogHost::OnTick(int id)
{
    // Workers' progress reaches the screen every other tick: smooth enough to the eye, and a search's sweep
    // costs ten paints a second instead of a hundred.
    if (++m_ticksSinceProgressShown >= kTicksPerProgressRefresh) {
        m_ticksSinceProgressShown = 0;
        ShowChangedProgress();
    }
    // A wait on the window's thread is a pause of the handler that waits: no tick starts anything meanwhile
    // (a box a worker opens during the wait runs its own event loop, which delivers ticks).
    if (m_waitDepth > 0) {
        return;
    }
    Dispatch([id](CCorletteDlg& dlg) { dlg.OnTimer(id); });
}

void DialogHost::ApplyProgress()
{
    PaintProgress(ProgressState());
}

void DialogHost::ShowChangedProgress()
{
    if (m_progressChanged.exchange(false)) {
        ApplyProgress();
    }
}

void DialogHost::ProgressRefreshArrived()
{
    m_progressRefreshPosted = false;
    ShowChangedProgress();
}

void DialogHost::OnProgressChanged()
{
    if (OnWindowThread()) {
        ApplyProgress();
        return;
    }
    // The timer's next tick shows it; without a running timer a posted refresh does (once for many changes),
    // so that a search's hundred steps a second cost neither a hundred round trips to the window's thread
    // nor a hundred paints.
    m_progressChanged = true;
    if (!m_ticking && !HandOverClosed() && !m_progressRefreshPosted.exchange(true)) {
        PostProgressRefresh();
    }
}

}  // namespace corlette
