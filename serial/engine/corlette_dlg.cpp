/*
 * Owns the engine's worker threads and the port they share, and passes dialog work on to the
 * controls interface.
 */
#include "serial/engine/corlette_dlg.h"

#include "serial/engine/control_ids.h"

namespace corlette {

CCorletteDlg::CCorletteDlg(DialogControls& ui, ProfileSettings& profile) : m_ui(ui), m_profile(profile) {}

CCorletteDlg::~CCorletteDlg()
{
    // Every worker loop polls one of these flags; with them cleared each ends within one pass.
    m_shuttingDown = true;
    m_searching = false;
    m_sessionActive = false;
    std::list<std::thread> workers;
    {
        // Takes the list out under the lock but joins outside it, so the mutex is not held while
        // waiting for workers.
        std::lock_guard lock(m_workersMutex);
        workers.swap(m_workers);
    }
    for (auto& worker : workers) {
        if (worker.joinable()) {
            worker.join();
        }
    }
    // Closed after the joins, because workers may still be using the port until they end.
    m_hPort.Close();
}

QString CCorletteDlg::Say(const Bilingual& text) const
{
    return QString::fromUtf16(m_english ? text.english : text.german);
}

int CCorletteDlg::DeviceRow()
{
    return m_ui.ComboSelection(kIdDeviceList);
}

void CCorletteDlg::WriteDiagnosticLabel()
{
    m_ui.SetText(kIdDiagnosticLine,
                 QStringLiteral("b%1 i%2").arg(unsigned{m_probeThreads.load()}).arg(unsigned{m_sessionThreads.load()}));
}

void CCorletteDlg::Wait(std::chrono::milliseconds duration)
{
    m_ui.Wait(duration);
}

void CCorletteDlg::StartWorker(WorkerEntry entry, bool /*timeCritical*/)
{
    std::lock_guard lock(m_workersMutex);
    // Without std::ref the thread would try to copy the dialog; the worker's reference stays valid
    // because the destructor joins it.
    m_workers.emplace_back(entry, std::ref(*this));
}

}  // namespace corlette
