#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace larkspan::cli {

/// One device of a run.
struct DeviceTarget {
    std::string host;
    int port = 0;
    std::string login;

    /// "HOST:PORT", an IPv6 address in brackets: "[::1]:9999".
    std::string address() const;
};

/// Port and login of a device whose line names none.
struct DeviceDefaults {
    int port = 0;
    std::string login;
};

/// What is wrong with a HOST[:PORT] text; `detail` of HostParse holds the part named.
enum class HostProblem {
    None,
    Empty,             ///< no host at all
    TooLong,           ///< more than 63 characters
    BadCharacter,      ///< detail: the character no host name holds
    NoPort,            ///< ":" with nothing after it
    PortNotNumber,     ///< detail: the port text
    PortOutOfRange,    ///< detail: the port text
    UnclosedBracket,   ///< "[" without "]"
    NotIpv6,           ///< detail: the text that was taken for an IPv6 address
    TextAfterBracket,  ///< detail: what follows "]" instead of ":PORT"
    Quoted,            ///< detail: the text, which still holds a shell's quotes ('127.0.0.1:9999' in cmd)
};

struct HostParse {
    std::optional<DeviceTarget> target;
    HostProblem problem = HostProblem::None;
    std::string detail;
};

/// "HOST", "HOST:PORT", "[IPV6]", "[IPV6]:PORT" or a bare IPv6 address such as "::1" (which takes the
/// default port): a host name, IPv4 or IPv6 address of at most 63 characters and a port from 1 to 65535.
HostParse parseHostPort(std::string_view text, const DeviceDefaults& defaults);

/// A host without a port, as the settings file holds it: a name, an IPv4 address or an IPv6 address (with
/// or without brackets); the port is the default.
HostParse parseHost(std::string_view text, const DeviceDefaults& defaults);

/// A login the device can take: 1 to 31 characters, no blank, no control character.
bool isUsableLogin(std::string_view login);

/// A port number a device can listen on.
bool isUsablePort(int port);

struct InventoryProblem {
    enum class Kind {
        Host,       ///< the first field is no HOST[:PORT]; `host` says why
        Fields,     ///< more than two fields
        Login,      ///< `device` holds the login that cannot be used
        Duplicate,  ///< `device` holds HOST:PORT
        Empty,
    };
    Kind kind = Kind::Host;
    int line = 0;        ///< 1-based; 0 for Empty
    std::string device;  ///< HOST:PORT of a duplicate, or the login
    HostParse host;      ///< for Host
};

struct Inventory {
    std::vector<DeviceTarget> devices;
    std::optional<InventoryProblem> problem;
};

/// One device a line, "HOST[:PORT] [LOGIN]" (HOST[:PORT] as parseHostPort takes it); blank lines and lines
/// starting with '#' are skipped. The first malformed line, a device listed twice, or a list without any
/// device is a problem.
Inventory parseInventory(std::string_view text, const DeviceDefaults& defaults);

}  // namespace larkspan::cli
