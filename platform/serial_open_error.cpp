/*
 * Maps an open error to a string literal, so the pointer stays valid and the caller must not free
 * it.
 */
#include "platform/serial_port.h"

namespace platform {

const char* ToString(SerialOpenError error)
{
    switch (error) {
        case SerialOpenError::None:
            return "no error";
        case SerialOpenError::NotFound:
            return "no such port";
        case SerialOpenError::Busy:
            return "port is in use";
        case SerialOpenError::AccessDenied:
            return "access denied";
        case SerialOpenError::NotASerialPort:
            return "not a serial port";
        case SerialOpenError::Other:
            return "port cannot be opened";
    }
    // Reached only by a value outside the enumeration; the switch itself names each enumerator.
    return "unknown error";
}

}  // namespace platform
