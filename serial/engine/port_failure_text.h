#pragma once

#include <QString>

#include "platform/serial_port.h"

namespace corlette {

/// The text of the box shown when a port cannot be opened: "Port is not available!" (or the German), and
/// for a port this user may not open, after an empty line, why and how that is usually mended on Linux
/// (membership of `ownerGroup`, "dialout" when unknown).
QString PortFailureText(platform::SerialOpenError error, const QString& path, const QString& ownerGroup,
                        bool english);

}  // namespace corlette
