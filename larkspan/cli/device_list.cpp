#include "larkspan/cli/device_list.h"

#include <charconv>
#include <set>

#include "larkspan/engine/larkspan_settings.h"
#include "platform/network/address_literal.h"

namespace larkspan::cli {

namespace {

// '\n' is left out because parseInventory splits at it beforehand; '\r' counts, so lines ending in
// CR LF lose it when trimmed.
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

// A run of blanks separates once and no empty field comes out, so "a  b" gives "a" and "b". The
// fields are views into `line`, whose text must outlive them.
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

// Plain ASCII ranges keep the answer independent of the locale. Zones of IPv6 addresses are held
// to the same set.
bool isHostCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == '_';
}

HostParse problem(HostProblem kind, std::string_view detail = {})
{
    return {std::nullopt, kind, std::string(detail)};
}

/// An IPv6 address, optionally with a zone ("fe80::1%eth0").
bool isIpv6Address(std::string_view text)
{
    const size_t percent = text.find('%');
    // Without a '%', `percent` is npos and substr keeps the whole text; "fe80::1%eth0" is split
    // into "fe80::1" and "eth0".
    const std::string address(text.substr(0, percent));
    if (percent != std::string_view::npos) {
        const std::string_view zone = text.substr(percent + 1);
        if (zone.empty()) {
            return false;
        }
        for (const char c : zone) {
            if (!isHostCharacter(c)) {
                return false;
            }
        }
    }
    return platform::IsIpv6Literal(address);
}

/// A name or IPv4 address, or (`ipv6`) an IPv6 address; the target keeps the default port and login.
HostParse hostTarget(std::string_view host, bool ipv6, const DeviceDefaults& defaults)
{
    if (host.empty()) {
        return problem(HostProblem::Empty);
    }
    // The length includes an IPv6 zone but not the brackets, which the callers have already
    // removed.
    if (host.size() > kHostLimit) {
        return problem(HostProblem::TooLong);
    }
    if (ipv6) {
        if (!isIpv6Address(host)) {
            return problem(HostProblem::NotIpv6, host);
        }
    } else {
        for (const char c : host) {
            if (!isHostCharacter(c)) {
                // The view refers to the loop's own copy of the character; that works because
                // problem() copies it into a string at once.
                return problem(HostProblem::BadCharacter, std::string_view(&c, 1));
            }
        }
    }
    return {DeviceTarget{std::string(host), defaults.port, defaults.login}, HostProblem::None, {}};
}

/// `parsed` with the port of `portText` (the text after the colon).
HostParse withPort(HostParse parsed, std::string_view portText)
{
    // A bad host outranks a bad port: "a*b:x" is reported as BadCharacter, not as PortNotNumber.
    if (!parsed.target) {
        return parsed;
    }
    if (portText.empty()) {
        return problem(HostProblem::NoPort);
    }
    int port = 0;
    const auto [end, error] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
    // from_chars stops at the first character that is no digit, so "80x" fails because `end` falls
    // short. A number too large for int is still consumed whole, so "99999999999" gets past here
    // and is reported as out of range below, like "0" or "-1".
    if (end != portText.data() + portText.size() ||
        (error != std::errc() && error != std::errc::result_out_of_range)) {
        return problem(HostProblem::PortNotNumber, portText);
    }
    if (error != std::errc() || !isUsablePort(port)) {
        return problem(HostProblem::PortOutOfRange, portText);
    }
    parsed.target->port = port;
    return parsed;
}

/// No host holds a quote: one that does was quoted for a shell that passed the quotes on (cmd keeps single ones).
bool holdsQuotes(std::string_view text)
{
    return text.find_first_of("'\"") != std::string_view::npos;
}

/// "[IPV6]" or "[IPV6]:PORT"; `text` starts with '['.
HostParse bracketed(std::string_view text, const DeviceDefaults& defaults)
{
    const size_t close = text.find(']');
    if (close == std::string_view::npos) {
        return problem(HostProblem::UnclosedBracket);
    }
    // For "[::1]:9999" `close` is 4, which makes the host "::1" and the rest ":9999". A problem of
    // the host is not returned yet, so stray text after the bracket is reported in its place.
    HostParse parsed = hostTarget(text.substr(1, close - 1), true, defaults);
    const std::string_view rest = text.substr(close + 1);
    if (rest.empty()) {
        return parsed;
    }
    if (rest.front() != ':') {
        return problem(HostProblem::TextAfterBracket, rest);
    }
    return withPort(std::move(parsed), rest.substr(1));
}

}  // namespace

std::string DeviceTarget::address() const
{
    // A colon in the host marks an IPv6 address; without brackets its last group could not be told
    // from the port.
    const std::string shown = host.find(':') == std::string::npos ? host : "[" + host + "]";
    return shown + ":" + std::to_string(port);
}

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
        // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 letters, would be
        // negative and count as control characters.
        if (static_cast<unsigned char>(c) <= ' ' || c == '\x7f') {
            return false;
        }
    }
    return true;
}

HostParse parseHostPort(std::string_view text, const DeviceDefaults& defaults)
{
    if (holdsQuotes(text)) {
        return problem(HostProblem::Quoted, text);
    }
    if (!text.empty() && text.front() == '[') {
        return bracketed(text, defaults);
    }
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        return hostTarget(text, false, defaults);
    }
    // two colons or more: an IPv6 address without a port
    if (text.find(':', colon + 1) != std::string_view::npos) {
        return hostTarget(text, true, defaults);
    }
    return withPort(hostTarget(text.substr(0, colon), false, defaults), text.substr(colon + 1));
}

HostParse parseHost(std::string_view text, const DeviceDefaults& defaults)
{
    if (holdsQuotes(text)) {
        return problem(HostProblem::Quoted, text);
    }
    if (!text.empty() && text.front() == '[') {
        if (text.back() != ']') {
            return problem(HostProblem::UnclosedBracket);
        }
        text = text.substr(1, text.size() - 2);
    }
    return hostTarget(text, text.find(':') != std::string_view::npos, defaults);
}

Inventory parseInventory(std::string_view text, const DeviceDefaults& defaults)
{
    Inventory inventory;
    // Keys are address() texts, with the port filled in and the login left out: with default port
    // 9999, "pump" and "pump:9999 admin" are duplicates.
    std::set<std::string> seen;
    int lineNumber = 0;
    size_t begin = 0;
    while (begin < text.size()) {
        size_t end = text.find('\n', begin);
        if (end == std::string_view::npos) {
            // A last line without '\n' ends at the text's end; `begin` then lands one past it,
            // which ends the loop.
            end = text.size();
        }
        const std::string_view line = trimmed(text.substr(begin, end - begin));
        begin = end + 1;
        // Counted before blank and comment lines are skipped, so the number matches what an editor
        // shows.
        ++lineNumber;
        if (line.empty() || line.front() == '#') {
            continue;
        }
        const std::vector<std::string_view> parts = fields(line);
        if (parts.size() > 2) {
            // Devices from earlier lines stay in the list on this and the other early returns, so
            // a caller must look at `problem` before using `devices`.
            inventory.problem = InventoryProblem{InventoryProblem::Kind::Fields, lineNumber, {}, {}};
            return inventory;
        }
        // parts[0] exists because a trimmed line that is not empty has at least one field.
        HostParse parsed = parseHostPort(parts[0], defaults);
        if (!parsed.target) {
            inventory.problem =
                InventoryProblem{InventoryProblem::Kind::Host, lineNumber, {}, std::move(parsed)};
            return inventory;
        }
        std::optional<DeviceTarget>& target = parsed.target;
        if (parts.size() == 2) {
            target->login = std::string(parts[1]);
        }
        // Checked whichever way the login came, so an unusable default is reported at the first
        // line that relies on it.
        if (!isUsableLogin(target->login)) {
            inventory.problem =
                InventoryProblem{InventoryProblem::Kind::Login, lineNumber, target->login, {}};
            return inventory;
        }
        if (!seen.insert(target->address()).second) {
            inventory.problem =
                InventoryProblem{InventoryProblem::Kind::Duplicate, lineNumber, target->address(), {}};
            return inventory;
        }
        inventory.devices.push_back(std::move(*target));
    }
    if (inventory.devices.empty()) {
        inventory.problem = InventoryProblem{InventoryProblem::Kind::Empty, 0, {}, {}};
    }
    return inventory;
}

}  // namespace larkspan::cli
