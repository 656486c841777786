#include "corlette/cli/port_names.h"

#include "corlette/cli/cli_texts.h"
#include "corlette/cli/path_checks.h"
#include "corlette/cli/run_profile.h"
#include "corlette/cli/terminal_controls.h"
#include "corlette/cli/text_parsing.h"
#include "corlette/engine/corlette_engine.h"
#include "corlette/engine/port_failure_text.h"
#include "corlette/transfer/transfer_threads.h"
#include "platform/serial/port_access.h"
#include "platform/serial/port_details.h"
#include "platform/serial/port_enumeration.h"
#include "platform/serial/serial_port.h"
#include "platform/text/text.h"

namespace corlette::cli {

namespace {

/// The remedy that follows the first paragraph of the dialog's box about a port this user may not open.
std::u16string AccessRemedy(platform::SerialOpenError error, const std::string& path, bool english)
{
    // The remedy is cut out of the dialog's own text so that both say the same. This relies on a
    // blank line standing between that text's first paragraph and the rest.
    const std::u16string box =
        PortFailureText(error, platform::Utf8ToUtf16(path), platform::DescribePortAccess(path), english);
    return AfterFirst(box, u"\n\n");
}

}  // namespace

std::vector<std::string> ListPortPaths()
{
    TerminalControls ui(false);
    RunProfile profile;
    CorletteEngine engine(ui, profile, FirmwareTransfers());
    std::vector<std::string> paths;
    for (const auto& path : engine.OpenablePorts()) {
        paths.push_back(platform::Utf16ToUtf8(path));
    }
    return paths;
}

std::vector<std::u16string> PortAccessHints(bool english)
{
    std::vector<std::u16string> hints;
    for (const auto& candidate :
         platform::EnumerateSerialPorts(platform::ExtraSerialPortsFromEnvironment())) {
        platform::SerialPort port;
        const platform::SerialOpenError error = port.Open(candidate.path);
        // Only a denied open adds a hint. Busy, missing or non-serial ports are passed over, so an
        // empty result does not mean that each port can be opened.
        if (error == platform::SerialOpenError::AccessDenied) {
            hints.push_back(AccessRemedy(error, candidate.path, english));
        }
    }
    return hints;
}

std::u16string PortOpenProblem(const std::string& path, bool english)
{
    platform::SerialPort port;
    const platform::SerialOpenError error = port.Open(path);
    port.Close();
    std::u16string reason;
    switch (error) {
        case platform::SerialOpenError::None:
        case platform::SerialOpenError::NotFound:
            return {};
        case platform::SerialOpenError::Busy:
            reason = text::kPortHeld.In(english);
            break;
        case platform::SerialOpenError::AccessDenied:
            reason = text::kPortNoPermission.In(english);
            break;
        case platform::SerialOpenError::NotASerialPort:
            reason = text::kPortNotSerial.In(english);
            break;
        case platform::SerialOpenError::Other:
            reason = text::kPortOpenFailed.In(english);
            break;
    }
    std::u16string problem =
        platform::FormatText(text::kPortCannotOpen.In(english), {platform::Utf8ToUtf16(path), reason});
    if (error == platform::SerialOpenError::AccessDenied) {
        // The remedy after the box's first line: the group to join, or that only the owner may.
        problem += u' ' + AccessRemedy(error, path, english);
    }
    return problem;
}

std::optional<std::string> ResolvePort(const std::string& given)
{
    if (given.empty()) {
        return std::nullopt;
    }
    // a COM port on Windows, also one the list does not show; opening it tells whether it is there
    if (std::optional<std::string> direct = platform::DirectPortPath(given)) {
        return direct;
    }
    if (given.front() == '/') {
        if (Exists(given) && !IsFolder(given)) {
            return AbsolutePath(given);
        }
        return std::nullopt;
    }
    const std::u16string wanted = platform::Utf8ToUtf16(given);
    for (const auto& candidate :
         platform::EnumerateSerialPorts(platform::ExtraSerialPortsFromEnvironment())) {
        if (EqualIgnoringCase(platform::Utf8ToUtf16(candidate.displayName), wanted)) {
            return candidate.path;
        }
    }
    // an adapter's lasting name, wherever it is plugged in
    if (given.find('/') == std::string::npos && given != "." && given != "..") {
        const std::string link = platform::PortDetailSourcesFromEnvironment().serialByIdFolder + "/" + given;
        if (Exists(link) && !IsFolder(link)) {
            return link;
        }
    }
    return std::nullopt;
}

std::optional<std::string> AwaitedPort(const std::string& given)
{
    const std::optional<std::string> path = platform::AwaitedPortPath(given);
    if (!path || IsFolder(*path)) {
        return std::nullopt;
    }
    return given.front() == '/' ? AbsolutePath(*path) : *path;
}

std::vector<std::u16string> PresentPortNames()
{
    std::vector<std::u16string> names;
    for (const auto& candidate :
         platform::EnumerateSerialPorts(platform::ExtraSerialPortsFromEnvironment())) {
        names.push_back(platform::Utf8ToUtf16(candidate.displayName));
    }
    return names;
}

std::u16string PortName(const std::string& path)
{
    return platform::Utf8ToUtf16(platform::PortDisplayName(path));
}

}  // namespace corlette::cli
