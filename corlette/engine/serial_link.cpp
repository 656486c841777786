// The serial link: finding the ports, keeping the COM list, opening the port in its two profiles, and the two
// I/O patterns every protocol uses (one-byte reads until the line is quiet, commands one byte per write).
#include <algorithm>

#include "corlette/engine/controller_shared.h"
#include "corlette/engine/control_ids.h"
#include "corlette/engine/corlette_dlg.h"
#include "corlette/engine/port_failure_text.h"
#include "corlette/engine/text_search.h"
#include "platform/serial/port_access.h"
#include "platform/serial/port_enumeration.h"
#include "platform/text/text.h"

namespace corlette {

namespace {

using namespace std::chrono_literals;

constexpr size_t kMaxScannedPorts = 256;

struct LineProfile {
    uint32_t baudRate;
    platform::ReadTimeouts timeouts;
    std::chrono::milliseconds writeTimeout;
};

// Row 0 (PIC32) and rows 1 to 3 (ZEZ) for detection and session; the transfer profile for the readout.
// A write is bounded so that a line whose other end stops reading never holds a thread for long.
constexpr LineProfile kSessionPic32{115200, {10, 0, 10}, 500ms};
constexpr LineProfile kSessionZez{57600, {40, 0, 40}, 500ms};
constexpr LineProfile kTransfer{115200, {1000, 0, 400}, 1000ms};

}  // namespace

std::u16string PortFailureText(platform::SerialOpenError error, const std::u16string& path,
                               const platform::PortAccess& access, bool english)
{
    std::u16string message(text::kPortNotAvailable.In(english));
    if (error != platform::SerialOpenError::AccessDenied) {
        return message;
    }
    const std::u16string name = platform::Utf8ToUtf16(access.name);
    switch (access.openers) {
        case platform::PortAccess::Openers::OwnerOnly:
            message += u"\n\n" + platform::FormatText(text::kPortOwnerOnly.In(english), {path, name});
            break;
        case platform::PortAccess::Openers::Group:
            message += u"\n\n" + platform::FormatText(text::kPortAccessDenied.In(english), {path, name});
            break;
        case platform::PortAccess::Openers::Unknown:
            message +=
                u"\n\n" + platform::FormatText(text::kPortAccessDenied.In(english), {path, u"dialout"});
            break;
    }
    return message;
}

void CCorletteDlg::SetExtraPortPaths(std::vector<std::string> paths)
{
    std::lock_guard lock(m_extraPortsMutex);
    m_extraPortPaths = std::move(paths);
}

void CCorletteDlg::SetPortScope(std::vector<std::string> paths)
{
    std::lock_guard lock(m_extraPortsMutex);
    m_portScope = std::move(paths);
}

std::vector<std::u16string> CCorletteDlg::ScanPorts()
{
    std::vector<std::string> extra = platform::ExtraSerialPortsFromEnvironment();
    std::vector<std::string> scope;
    {
        std::lock_guard lock(m_extraPortsMutex);
        extra.insert(extra.end(), m_extraPortPaths.begin(), m_extraPortPaths.end());
        scope = m_portScope;
    }
    const auto candidates = platform::EnumerateSerialPorts(extra);
    std::vector<std::u16string> scan;
    for (const auto& candidate : candidates) {
        if (scan.size() == kMaxScannedPorts) {
            break;
        }
        if (!scope.empty() && std::find(scope.begin(), scope.end(), candidate.path) == scope.end()) {
            continue;  // another front end's port, or one this one was not given
        }
        // Only a port that can be had exclusively counts; one held open by anyone (this program included) is
        // absent.
        platform::SerialPort probe;
        const bool free = probe.Open(candidate.path) == platform::SerialOpenError::None;
        probe.Close();
        scan.push_back(free ? platform::Utf8ToUtf16(candidate.path) : std::u16string());
    }
    return scan;
}

void CCorletteDlg::RefreshPortList(RefreshMode mode)
{
    ClosePort();
    Wait(200ms);
    const std::u16string remembered = mode == RefreshMode::Refresh ? m_portPath.Get() : std::u16string();
    const std::vector<std::u16string> scan = ScanPorts();

    if (mode == RefreshMode::StartUp || scan != m_lastPortScan) {
        m_ui.ComboReset(kIdPortList);
        m_lastPortScan = scan;
        // Every port found gets a row; the row table grows with the list, so row k always maps to entry k.
        m_portRowPaths.clear();
        bool first = true;
        for (const std::u16string& path : scan) {
            if (path.empty()) {
                continue;
            }
            m_portRowPaths.push_back(path);
            m_ui.ComboAdd(kIdPortList,
                          platform::Utf8ToUtf16(platform::PortDisplayName(platform::Utf16ToUtf8(path))));
            if (mode == RefreshMode::StartUp && first) {
                m_portPath.Set(path);
                first = false;
            }
        }
    }

    if (mode == RefreshMode::Refresh) {
        const std::u16string wanted =
            platform::Utf8ToUtf16(platform::PortDisplayName(platform::Utf16ToUtf8(remembered)));
        const int rows = m_ui.ComboCount(kIdPortList);
        int found = -1;
        for (int row = 0; row < rows && !wanted.empty(); ++row) {
            if (EqualIgnoringCase(m_ui.ComboRowText(kIdPortList, row), wanted)) {
                found = row;
                break;
            }
        }
        if (found >= 0) {
            m_ui.ComboSelect(kIdPortList, found);
        } else {
            m_ui.ComboSelect(kIdPortList, -1);
            m_portPath.Set(std::u16string());
        }
    }
}

static int OpenPort(CCorletteDlg& dlg, const std::u16string& path, const LineProfile* fixedProfile)
{
    if (Shared(dlg).m_hPort.IsOpen()) {
        return 1;  // the open port keeps its configuration
    }
    const platform::SerialOpenError error = Shared(dlg).m_hPort.Open(platform::Utf16ToUtf8(path));
    if (error != platform::SerialOpenError::None) {
        const platform::PortAccess access = error == platform::SerialOpenError::AccessDenied
                                                ? platform::DescribePortAccess(platform::Utf16ToUtf8(path))
                                                : platform::PortAccess{};
        dlg.Ui().MessageBox(PortFailureText(error, path, access, Shared(dlg).m_english), dlg.Say(text::kCaptionError),
                            MessageButtons::Ok, MessageIcon::Exclamation);
        Shared(dlg).m_hPort.Close();
        return -1;
    }
    const LineProfile& profile =
        fixedProfile ? *fixedProfile : (dlg.DeviceRow() == kRowPic32 ? kSessionPic32 : kSessionZez);
    if (!Shared(dlg).m_hPort.Configure(profile.baudRate)) {
        // The driver refused the line settings: no message, the port stays open until the next ClosePort.
        return -1;
    }
    if (fixedProfile == &kTransfer && !Shared(dlg).m_hPort.SetXonXoffInput(false)) {
        return -1;
    }
    Shared(dlg).m_hPort.SetReadTimeouts(profile.timeouts);
    Shared(dlg).m_hPort.SetWriteTimeout(profile.writeTimeout);
    Shared(dlg).m_lineBaud = profile.baudRate;
    return 1;
}

int CCorletteDlg::OpenPortForSession(const std::u16string& path)
{
    return OpenPort(*this, path, nullptr);
}

int CCorletteDlg::OpenPortForTransfer(const std::u16string& path)
{
    return OpenPort(*this, path, &kTransfer);
}

void CCorletteDlg::ClosePort()
{
    m_hPort.Close();
}

void CCorletteDlg::ReadUntilQuiet(std::u16string* collected)
{
    uint8_t byte = 0;
    // A line that never falls quiet (a babbling device) still ends the read after a bound, and at once when
    // the controller goes away: Disconnect drains on the user-interface thread.
    const auto deadline = std::chrono::steady_clock::now() + kReadUntilQuietBound;
    while (!ShuttingDown() && std::chrono::steady_clock::now() < deadline && m_hPort.ReadByte(byte)) {
        if (collected) {
            collected->push_back(platform::DeviceByteToChar(byte));
        }
    }
}

void CCorletteDlg::SendCommand(const char* command)
{
    for (const char* c = command; *c != '\0'; ++c) {
        const auto byte = static_cast<uint8_t>(*c);
        m_hPort.Write(&byte, 1);
    }
}

}  // namespace corlette
