// What both serial backends share: the texts of the open errors and the convenience forms of read and write.
#include "platform/serial/serial_port.h"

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
    return "unknown error";
}

size_t SerialPort::Read(uint8_t* buffer, size_t count)
{
    const size_t got = ReadLine(buffer, count);
    if (got > 0 && m_observer) {
        m_observer(false, buffer, got);
    }
    return got;
}

size_t SerialPort::Write(const uint8_t* data, size_t count)
{
    const size_t written = WriteLine(data, count);
    if (written > 0 && m_observer) {
        m_observer(true, data, written);
    }
    return written;
}

bool SerialPort::ReadByte(uint8_t& byte)
{
    return Read(&byte, 1) == 1;
}

size_t SerialPort::Write(const std::string& text)
{
    return Write(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

}  // namespace platform
