#pragma once

#include <string>

namespace platform {

/// Who, besides root, may open a device node: what a user who may not open it has to ask for.
struct PortAccess {
    enum class Openers {
        Unknown,    ///< the system has no such notion, or the node's modes do not say
        Group,      ///< the members of `name`, the group that owns the node
        OwnerOnly,  ///< the owning user `name` alone (a root-only node: "root")
    };
    Openers openers = Openers::Unknown;
    std::string name;
};

/// From a node's permission bits (`mode`, as st_mode) and the names of its owner and group: the group when
/// its members may read and write the node, the owner alone when neither the group nor others may;
/// unknown otherwise.
PortAccess PortAccessFromMode(unsigned mode, const std::string& owner, const std::string& group);

/// The access rule of the device `path`; unknown where the system has no such notion or `path` is missing.
PortAccess DescribePortAccess(const std::string& path);

}  // namespace platform
