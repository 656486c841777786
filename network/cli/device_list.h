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

    std::string address() const { return host + ":" + std::to_string(port); }
};

/// Port and login of a device whose line names none.
struct DeviceDefaults {
    int port = 0;
    std::string login;
};

/// "HOST" or "HOST:PORT": a host name or IPv4 address of at most 63 characters and a port from 1 to 65535;
/// nothing when malformed.
std::optional<DeviceTarget> parseHostPort(std::string_view text, const DeviceDefaults& defaults);

/// A login the device can take: 1 to 31 characters, no blank, no control character.
bool isUsableLogin(std::string_view login);

/// A port number a device can listen on.
bool isUsablePort(int port);

struct InventoryProblem {
    enum class Kind { Malformed, Duplicate, Empty };
    Kind kind = Kind::Malformed;
    int line = 0;        ///< 1-based; 0 for Empty
    std::string device;  ///< HOST:PORT of a duplicate
};

struct Inventory {
    std::vector<DeviceTarget> devices;
    std::optional<InventoryProblem> problem;
};

/// One device a line, "HOST[:PORT] [LOGIN]"; blank lines and lines starting with '#' are skipped. The first
/// malformed line, a device listed twice, or a list without any device is a problem.
Inventory parseInventory(std::string_view text, const DeviceDefaults& defaults);

}  // namespace larkspan::cli
