#include "corlette/engine/corlette_dlg.h"

#include "corlette/engine/control_ids.h"
#include "platform/process/thread_priority.h"

namespace corlette {

namespace {

// A raised priority where the system permits it; refused quietly.
void RaiseThisThreadsPriority()
{
    (void)platform::SetCurrentThreadPriority(platform::ThreadPriority::Highest);
}

}  // namespace

CCorletteDlg::CCorletteDlg(DialogControls& ui, ProfileSettings& profile, TransferThreads transfers,
                           TransferLimits limits)
    : m_ui(ui), m_profile(profile), m_transferThreads(transfers), m_limits(limits)
{
}

CCorletteDlg::~CCorletteDlg()
{
    // Every worker loop polls one of these flags; with them cleared each ends within one pass. Closing the
    // port first wakes reads and writes in flight; afterwards they return at once with nothing.
    m_shuttingDown = true;
    m_searching = false;
    m_sessionActive = false;
    m_hPort.Close();
    // A worker that ends may start its successor meanwhile; StartWorker refuses once shutting down, and the
    // loop picks up anything started just before.
    for (;;) {
        std::list<Worker> workers;
        {
            std::lock_guard lock(m_workersMutex);
            workers.swap(m_workers);
        }
        if (workers.empty()) {
            break;
        }
        for (auto& worker : workers) {
            if (worker.thread.joinable()) {
                worker.thread.join();
            }
        }
    }
    m_hPort.Close();
}

std::u16string CCorletteDlg::Say(const Bilingual& text) const
{
    return std::u16string(text.In(m_english));
}

int CCorletteDlg::DeviceRow()
{
    return m_ui.ComboSelection(kIdDeviceList);
}

void CCorletteDlg::WriteDiagnosticLabel()
{
    m_ui.SetText(kIdDiagnosticLine,
                 platform::FormatText(
                     u"b%1 i%2", {platform::NumberText(static_cast<long long>(m_probeThreads.load())),
                                  platform::NumberText(static_cast<long long>(m_sessionThreads.load()))}));
}

void CCorletteDlg::Wait(std::chrono::milliseconds duration)
{
    if (m_skipStartPauses) {
        return;
    }
    m_ui.Wait(duration);
}

bool CCorletteDlg::WorkerWait(std::chrono::milliseconds duration)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + duration;
    for (;;) {
        if (ShuttingDown()) {
            return false;
        }
        const auto now = Clock::now();
        if (now >= deadline) {
            return true;
        }
        std::this_thread::sleep_for(std::min<Clock::duration>(deadline - now, std::chrono::milliseconds(20)));
    }
}

bool CCorletteDlg::WaitForSearchIdle(std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!m_searchIdle) {
        if (std::chrono::steady_clock::now() >= deadline || ShuttingDown()) {
            return false;
        }
        Wait(std::chrono::milliseconds(20));
    }
    return true;
}

void CCorletteDlg::StartWorker(WorkerEntry entry, bool timeCritical)
{
    std::list<Worker> finished;
    {
        std::lock_guard lock(m_workersMutex);
        if (ShuttingDown()) {
            return;
        }
        // Reap the workers that have ended, so that the list does not grow over a long run.
        for (auto it = m_workers.begin(); it != m_workers.end();) {
            if (it->finished->load()) {
                auto next = std::next(it);
                finished.splice(finished.end(), m_workers, it);
                it = next;
            } else {
                ++it;
            }
        }
        auto done = std::make_shared<std::atomic<bool>>(false);
        m_workers.push_back(Worker{std::thread([this, entry, timeCritical, done] {
                                       if (timeCritical) {
                                           RaiseThisThreadsPriority();
                                       }
                                       entry(*this);
                                       done->store(true);
                                   }),
                                   done});
    }
    for (auto& worker : finished) {
        worker.thread.join();  // it has set its flag as its last act: this returns at once
    }
}

size_t CCorletteDlg::WorkerCount()
{
    std::lock_guard lock(m_workersMutex);
    return m_workers.size();
}

void CCorletteDlg::Run(DialogCommand command)
{
    using Handler = void (CCorletteDlg::*)();
    Handler handler = nullptr;
    switch (command) {
    case DialogCommand::AutoLoadOn: handler = &CCorletteDlg::OnAutoLoadOn; break;
    case DialogCommand::AutoLoadOff: handler = &CCorletteDlg::OnAutoLoadOff; break;
    case DialogCommand::FirmwareToFile: handler = &CCorletteDlg::OnFirmwareToFile; break;
    case DialogCommand::CompareToFile: handler = &CCorletteDlg::OnCompareToFile; break;
    case DialogCommand::Help: handler = &CCorletteDlg::OnHelp; break;
    case DialogCommand::Info: handler = &CCorletteDlg::OnInfo; break;
    case DialogCommand::Quit: handler = &CCorletteDlg::OnQuit; break;
    case DialogCommand::Disconnect: handler = &CCorletteDlg::OnDisconnect; break;
    case DialogCommand::StopStart: handler = &CCorletteDlg::OnStopStart; break;
    case DialogCommand::LanguageGerman: handler = &CCorletteDlg::OnLanguageGerman; break;
    case DialogCommand::LanguageEnglish: handler = &CCorletteDlg::OnLanguageEnglish; break;
    case DialogCommand::PortListDropDown: handler = &CCorletteDlg::OnPortListDropDown; break;
    case DialogCommand::PortListCloseUp: handler = &CCorletteDlg::OnPortListCloseUp; break;
    case DialogCommand::PortListSelChange: handler = &CCorletteDlg::OnPortListSelChange; break;
    case DialogCommand::DeviceListDropDown: handler = &CCorletteDlg::OnDeviceListDropDown; break;
    case DialogCommand::DeviceListCloseUp: handler = &CCorletteDlg::OnDeviceListCloseUp; break;
    case DialogCommand::DeviceListSelChange: handler = &CCorletteDlg::OnDeviceListSelChange; break;
    }
    if (handler != nullptr) {
        (this->*handler)();
    }
}

}  // namespace corlette
