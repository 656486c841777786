#include "corlette/engine/file_choice.h"

#include "corlette/engine/control_ids.h"
#include "corlette/engine/corlette_dlg.h"
#include "corlette/engine/text_search.h"

namespace corlette {

using namespace std::chrono_literals;

namespace {

// How long "Compare to File" lets the ending session finish its poll before the verify takes the port,
// and how much longer it waits at most for a session that is still inside a long reply.
constexpr auto kSessionEndWait = 2500ms;
constexpr auto kSessionEndExtraBound = 3000ms;
constexpr auto kSessionEndPollInterval = 20ms;

}  // namespace

FileDialogRequest FileDialogFor(FileChoice choice, bool english, int deviceRow)
{
    const Bilingual& base = choice == FileChoice::AutoLoad ? text::kAutoLoadFilter : text::kFirmwareFilter;
    FileDialogRequest request;
    request.save = choice == FileChoice::Readout;
    request.filter = base.In(english);
    request.defaultExtension = u"sx";
    if (choice == FileChoice::Compare || deviceRow == 0) {
        ReplaceAll(request.filter, u"ZEZ", u"PIC32");
        ReplaceAll(request.filter, u"*.sx", u"*.spic32");
        request.defaultExtension = u"spic32";
    }
    return request;
}

void CCorletteDlg::OnAutoLoadOn()
{
    if (m_autoLoadPath.Get().empty()) {
        ChooseAutoLoadFile();
    }
    // A running session takes its next poll as its first and decides about the automatic load again.
    m_sessionPolls = 0;
}

void CCorletteDlg::ChooseAutoLoadFile()
{
    const std::u16string path = Ui().ChooseFile(FileDialogFor(FileChoice::AutoLoad, m_english, DeviceRow()));
    if (path.empty()) {
        return;
    }
    m_autoLoadPath.Set(path);
    Ui().SetText(kIdPathLine, ShortenPathToFit(Ui(), kIdPathLine, path));
    Ui().Enable(kIdAutoLoadOff, true);
    Ui().Enable(kIdAutoLoadOn, false);
}

void CCorletteDlg::OnAutoLoadOff()
{
    m_autoLoadPath.Set(std::u16string());
    Ui().SetText(kIdPathLine, Say(text::kNoFileChosen));
    Ui().Enable(kIdAutoLoadOff, false);
    Ui().Enable(kIdAutoLoadOn, true);
}

void CCorletteDlg::OnFirmwareToFile()
{
    if (DeviceRow() != 0) {
        return;
    }
    m_readoutRequest = true;
    m_sessionActive = false;  // the session leaves its poll loop; the timer then asks for the target file
}

void CCorletteDlg::ChooseReadoutFile()
{
    m_fileDialogOpen = true;
    const std::u16string path = Ui().ChooseFile(FileDialogFor(FileChoice::Readout, m_english, DeviceRow()));
    if (path.empty()) {
        // The user changed their mind: withdraw the request and go on with the device on the open port.
        m_readoutRequest = false;
        m_sessionRequest = true;
    } else {
        m_readoutPath.Set(path);
        ClosePort();
        if (OpenPortForTransfer(m_portPath.Get()) == 1) {
            m_transferActive = true;
            m_fileDialogOpen = false;
            StartWorker(m_transferThreads.readout);
        } else {
            m_readoutRequest = false;
            if (m_hPort.IsOpen()) {
                // Opened but not configurable for the readout: back to the session's configuration.
                ClosePort();
                if (OpenPortForSession(m_portPath.Get()) == 1) {
                    m_sessionRequest = true;
                } else {
                    m_portUnavailable = true;
                }
            } else {
                // The open already said so; wait for the user as after any failed open.
                m_portUnavailable = true;
            }
        }
    }
    m_fileDialogOpen = false;
}

void CCorletteDlg::OnCompareToFile()
{
    if (DeviceRow() != 0) {
        return;
    }
    const std::u16string path = Ui().ChooseFile(FileDialogFor(FileChoice::Compare, m_english, 0));
    if (path.empty()) {
        return;
    }
    m_comparePath.Set(path);
    if (!m_sessionActive || m_comparePath.Get().empty()) {
        return;
    }
    m_sessionActive = false;
    Wait(kSessionEndWait);
    // A session still inside a long reply gets a little longer, so that the port has one user at a time.
    for (auto waited = 0ms; !m_sessionIdle && waited < kSessionEndExtraBound;
         waited += kSessionEndPollInterval) {
        Wait(kSessionEndPollInterval);
    }
    // Marked before the worker starts, so that no timer tick in between starts a search on the port.
    m_transferActive = true;
    StartWorker(m_transferThreads.verify);
}

}  // namespace corlette
