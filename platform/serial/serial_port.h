#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {

/// Read time-outs with the meaning of the Windows COMMTIMEOUTS read members, in milliseconds.
/// A read of n bytes ends when n bytes arrived, when `totalMultiplierMs * n + totalConstantMs` has passed
/// since the read started, or when `intervalMs` passed between two bytes after the first one.
/// So a one-byte read returns no byte when none arrives within the total constant.
/// All three zero means "return at once with what is already there".
struct ReadTimeouts {
    uint32_t intervalMs = 0;
    uint32_t totalMultiplierMs = 0;
    uint32_t totalConstantMs = 0;
};

enum class SerialOpenError {
    None,
    NotFound,      ///< no such device
    Busy,          ///< held open by someone else (this process included)
    AccessDenied,  ///< no permission
    NotASerialPort,
    Other,
};

const char* ToString(SerialOpenError error);

/// One serial port, opened for exclusive use, 8 data bits, no parity, 1 stop bit, raw, no flow control.
///
/// Thread rules: one thread may read while another writes. Configuration and Close may be called from any
/// thread; Close wakes reads and writes in flight, waits until they have returned and is idempotent.
/// After Close every read returns no byte and every write reports nothing written.
class SerialPort {
public:
    SerialPort();
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    /// Opens `path` exclusively: a second open of the same device, in this process or another, fails with
    /// Busy, and so does a device another program holds open without a lock (the other end of a
    /// pseudo-terminal is no such holder).
    SerialOpenError Open(const std::string& path);
    bool IsOpen() const;
    std::string Path() const;

    /// 8N1 at `baudRate`, raw mode, hardware and XON/XOFF flow control off. False for an unsupported rate.
    bool Configure(uint32_t baudRate);
    /// Switches XON/XOFF flow control on received data on or off.
    bool SetXonXoffInput(bool enabled);
    void SetReadTimeouts(const ReadTimeouts& timeouts);
    /// Bound for one Write call; a peer that stops reading makes the write return what went out by then.
    void SetWriteTimeout(std::chrono::milliseconds timeout);

    /// Reads up to `count` bytes under the read time-outs; returns how many arrived (0: time-out or failure).
    /// The read that finds the device gone (see Lost) returns at once; any other failure, and every later
    /// read of a lost port, waits out the time-out before it returns 0, as silence would, so that a loop
    /// that reads on regardless does not spin.
    size_t Read(uint8_t* buffer, size_t count);
    /// Reads one byte; false when none arrived within the time-outs.
    bool ReadByte(uint8_t& byte);
    /// Writes under the write time-out; returns how many bytes went out.
    size_t Write(const uint8_t* data, size_t count);
    size_t Write(const std::string& text);

    /// The device has gone: a hang-up, or an I/O error that means it is no longer there (an unplugged USB
    /// adapter, the other end of a pseudo-terminal closed), as opposed to a line that is merely quiet. Set by
    /// the read, write or configuration that met it and kept until the port is closed or opened again;
    /// from then on writes return at once.
    bool Lost() const;
    /// Asks the driver, without waiting and without taking any byte, whether the device is still there;
    /// false (and Lost from then on) once it has gone, or when the port is not open.
    bool CheckPresent();

    void Close();

    /// Sees every byte that went out (`sent`) or came in, after the write or read that moved it, on the
    /// thread that called it. Set it before the port is used from more than one thread; it stays across
    /// closing and opening again.
    using WireObserver = std::function<void(bool sent, const uint8_t* data, size_t count)>;
    void SetWireObserver(WireObserver observer) { m_observer = std::move(observer); }

private:
    size_t ReadLine(uint8_t* buffer, size_t count);
    size_t WriteLine(const uint8_t* data, size_t count);

    struct Impl;
    std::unique_ptr<Impl> m_impl;
    WireObserver m_observer;
};

}  // namespace platform
