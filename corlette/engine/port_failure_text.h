#pragma once

#include <string>

#include "platform/serial/port_access.h"
#include "platform/serial/serial_port.h"

namespace corlette {

/// The text of the box shown when a port cannot be opened: "Port is not available!" (or the German), and
/// for a port this user may not open, after an empty line, why and how that is usually mended on Linux:
/// membership of the group that may open it ("dialout" when unknown), or, for a node only its owner may
/// open, that no group helps.
std::u16string PortFailureText(platform::SerialOpenError error, const std::u16string& path,
                               const platform::PortAccess& access, bool english);

}  // namespace corlette
