/*
 * Turns device addresses given as text into checked DeviceTarget values. parseInventory goes
 * through the text line by line and hands the first field of a line to parseHostPort, which fills
 * in the defaults and checks host and port. The login is checked afterwards, once the line has had
 * its chance to replace the default. Reading stops at the first problem, which is recorded with
 * its line number.
 */
#include "network/cli/device_list.h"

#include <charconv>
#include <set>

#include "network/larkspan_settings.h"

namespace larkspan::cli {

namespace {

// '\n' is left out because parseInventory splits there first; '\r' is included so that trimmed
// takes it off lines ending in CRLF.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::vector<std::string_view> fields(std::string_view line)
{
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i])) {
            ++i;
        }
        const size_t begin = i;
        while (i < line.size() && !isBlank(line[i])) {
            ++i;
        }
        if (i > begin) {
            out.push_back(line.substr(begin, i - begin));
        }
    }
    return out;
}

// Colons and brackets do not pass, so IPv6 addresses are refused: ::1 splits into the host ":" and
// port 1 and fails on the host.
bool isHostCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == '_';
}

}  // namespace

bool isUsablePort(int port)
{
    return port >= 1 && port <= 65535;
}

bool isUsableLogin(std::string_view login)
{
    if (login.empty() || login.size() > kLoginLimit) {
        return false;
    }
    for (const char c : login) {
        // Where char is signed, bytes from 0x80 up would be negative without the cast and be
        // refused; with it, UTF-8 letters pass.
        if (static_cast<unsigned char>(c) <= ' ' || c == '\x7f') {
            return false;
        }
    }
    return true;
}

std::optional<DeviceTarget> parseHostPort(std::string_view text, const DeviceDefaults& defaults)
{
    DeviceTarget target;
    target.port = defaults.port;
    target.login = defaults.login;
    std::string_view host = text;
    if (const size_t colon = text.rfind(':'); colon != std::string_view::npos) {
        host = text.substr(0, colon);
        const std::string_view portText = text.substr(colon + 1);
        int port = 0;
        const auto [end, error] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
        // from_chars skips no blanks and takes no plus sign, and the end check refuses 80x. A
        // minus sign does parse, so -1 gets past this test and fails in isUsablePort.
        if (portText.empty() || error != std::errc() || end != portText.data() + portText.size()) {
            return std::nullopt;
        }
        target.port = port;
    }
    if (host.empty() || host.size() > kHostLimit || !isUsablePort(target.port)) {
        return std::nullopt;
    }
    for (const char c : host) {
        if (!isHostCharacter(c)) {
            return std::nullopt;
        }
    }
    target.host = std::string(host);
    return target;
}

Inventory parseInventory(std::string_view text, const DeviceDefaults& defaults)
{
    Inventory inventory;
    std::set<std::string> seen;
    int lineNumber = 0;
    size_t begin = 0;
    while (begin < text.size()) {
        size_t end = text.find('\n', begin);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view line = trimmed(text.substr(begin, end - begin));
        // For a last line without '\n' this is one past the size, which ends the loop.
        begin = end + 1;
        ++lineNumber;
        if (line.empty() || line.front() == '#') {
            continue;
        }
        const std::vector<std::string_view> parts = fields(line);
        // The line is not empty after trimming, so parts[0] exists. A '#' behind the host starts
        // no comment: "cam1 #lab" gives the login #lab, and "cam1 # lab" has three fields and is
        // malformed.
        std::optional<DeviceTarget> target =
            parts.size() <= 2 ? parseHostPort(parts[0], defaults) : std::nullopt;
        if (target && parts.size() == 2) {
            target->login = std::string(parts[1]);
        }
        if (!target || !isUsableLogin(target->login)) {
            inventory.problem = InventoryProblem{InventoryProblem::Kind::Malformed, lineNumber, {}};
            return inventory;
        }
        // The address holds the port after defaults but no login: with default port 80, cam1 and
        // cam1:80 collide even under different logins. Devices read before a problem stay in the
        // list, so a caller has to look at problem first.
        if (!seen.insert(target->address()).second) {
            inventory.problem =
                InventoryProblem{InventoryProblem::Kind::Duplicate, lineNumber, target->address()};
            return inventory;
        }
        inventory.devices.push_back(std::move(*target));
    }
    if (inventory.devices.empty()) {
        inventory.problem = InventoryProblem{InventoryProblem::Kind::Empty, 0, {}};
    }
    return inventory;
}

}  // namespace larkspan::cli
