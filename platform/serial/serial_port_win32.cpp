// Windows backend of SerialPort: a COM device opened for overlapped I/O, so that every read and write waits on
// its own event beside the port's close event, and Close can cancel what is in flight. The driver applies the
// read time-outs (COMMTIMEOUTS); each wait here still has its own bound, so a driver that never completes a
// request cannot hold a caller, nor Close, which waits for the callers to leave.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/serial/port_users.h"
#include "platform/serial/serial_port.h"
#include "platform/text/windows_text.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// A failed write waits this long at most before it reports, so that a caller's retry loop never spins.
constexpr std::chrono::milliseconds kFailedWriteBackoff{100};
// How long past its own time-out a request may take before it is cancelled: the driver ends it first.
constexpr std::chrono::milliseconds kDriverGrace{1000};
// How long a cancelled request may take to complete. A driver whose device was pulled out may never complete
// it; the request is then given up (see Run).
constexpr std::chrono::milliseconds kCancelBound{500};

constexpr uint32_t kSupportedRates[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600};

/// Owns one kernel handle (port or event); closes it on every way out.
class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(HANDLE handle) : m_handle(handle) {}
    ~UniqueHandle() { Reset(); }
    UniqueHandle(UniqueHandle&& other) noexcept : m_handle(std::exchange(other.m_handle, nullptr)) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept
    {
        if (this != &other) {
            Reset(std::exchange(other.m_handle, nullptr));
        }
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

    HANDLE Get() const { return m_handle; }
    bool Valid() const { return m_handle != nullptr && m_handle != INVALID_HANDLE_VALUE; }
    void Reset(HANDLE handle = nullptr)
    {
        if (Valid()) {
            ::CloseHandle(m_handle);
        }
        m_handle = handle;
    }

private:
    HANDLE m_handle = nullptr;
};

DWORD MillisecondsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
        return 0;
    }
    return left >= static_cast<long long>(INFINITE) ? INFINITE - 1 : static_cast<DWORD>(left);
}

SerialOpenError ErrorFromLastError(DWORD error)
{
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
            return SerialOpenError::NotFound;
        // A COM port that another handle holds answers "access denied": the serial driver admits one opener.
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
            return SerialOpenError::Busy;
        default:
            return SerialOpenError::Other;
    }
}

// Only the reader sets the driver's time-outs, so that a writer never changes them under a read about to
// start. Writes have none in the driver: their bound is the wait here, which cancels them.
COMMTIMEOUTS DriverTimeouts(const ReadTimeouts& read)
{
    COMMTIMEOUTS driver{};
    driver.ReadIntervalTimeout = read.intervalMs;
    driver.ReadTotalTimeoutMultiplier = read.totalMultiplierMs;
    driver.ReadTotalTimeoutConstant = read.totalConstantMs;
    return driver;
}

bool SameTimeouts(const COMMTIMEOUTS& a, const COMMTIMEOUTS& b)
{
    return a.ReadIntervalTimeout == b.ReadIntervalTimeout &&
           a.ReadTotalTimeoutMultiplier == b.ReadTotalTimeoutMultiplier &&
           a.ReadTotalTimeoutConstant == b.ReadTotalTimeoutConstant;
}

enum class Transfer { Done, Failed, Gone, Closing };

// Errors with which the serial drivers report a device that is no longer there (a USB adapter pulled out,
// a Bluetooth port whose peer went away): as opposed to a quiet line, nothing will ever come from it.
bool MeansGone(DWORD error)
{
    switch (error) {
        case ERROR_BAD_COMMAND:
        case ERROR_DEVICE_REMOVED:
        case ERROR_ACCESS_DENIED:
        case ERROR_GEN_FAILURE:
        case ERROR_OPERATION_ABORTED:
        case ERROR_DEVICE_NOT_CONNECTED:
        case ERROR_NOT_READY:  // Wine's spelling of EIO from a terminal whose other end has gone
        case ERROR_INVALID_HANDLE:
            return true;
        default:
            return false;
    }
}

// GetOverlappedResultEx where the system has it (from Windows 8 on), looked up at run time so that the
// program still starts on Windows 7, where the request's event is waited on instead.
using OverlappedResultExFunction = BOOL(WINAPI*)(HANDLE, LPOVERLAPPED, LPDWORD, DWORD, BOOL);
OverlappedResultExFunction OverlappedResultEx()
{
    static const auto function = reinterpret_cast<OverlappedResultExFunction>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "GetOverlappedResultEx")));
    return function;
}

// One overlapped request: what the driver uses until the request completes.
struct Request {
    OVERLAPPED overlapped{};
    UniqueHandle done;
    std::vector<uint8_t> buffer;
};

// Waits at most `ms` for `request` to complete; false when it has not. `ok` and `error` as
// GetOverlappedResult gives them.
bool AwaitCompletion(HANDLE handle, Request& request, DWORD ms, DWORD& transferred, BOOL& ok, DWORD& error)
{
    if (const OverlappedResultExFunction function = OverlappedResultEx()) {
        ok = function(handle, &request.overlapped, &transferred, ms, FALSE);
        error = ok ? ERROR_SUCCESS : ::GetLastError();
        return ok || (error != WAIT_TIMEOUT && error != ERROR_IO_INCOMPLETE);
    }
    if (::WaitForSingleObject(request.done.Get(), ms) != WAIT_OBJECT_0) {
        return false;
    }
    ok = ::GetOverlappedResult(handle, &request.overlapped, &transferred, FALSE);
    error = ok ? ERROR_SUCCESS : ::GetLastError();
    return true;
}

}  // namespace

struct SerialPort::Impl {
    std::mutex mutex;
    PortUsers users{mutex};
    UniqueHandle port;
    UniqueHandle closeEvent;  // manual reset; set by Close to wake every wait
    std::string path;
    ReadTimeouts readTimeouts;
    std::chrono::milliseconds writeTimeout{1000};
    COMMTIMEOUTS applied{};
    bool appliedValid = false;
    std::atomic<bool> lost{false};  // the device has gone; cleared when the port is opened or closed

    // What one read or write works with, taken when it registers.
    struct Use {
        HANDLE handle = nullptr;  // null when the port is closed or closing
        ReadTimeouts readTimeouts;
        std::chrono::milliseconds writeTimeout{};
    };

    // Registers one reader or writer.
    Use BeginUse()
    {
        std::lock_guard lock(mutex);
        if (!users.Enter(port.Valid())) {
            return {};
        }
        return {port.Get(), readTimeouts, writeTimeout};
    }

    void EndUse() { users.Leave(); }

    // False when the driver refused them; `error` then says why.
    bool ApplyTimeouts(const COMMTIMEOUTS& wanted, DWORD& error)
    {
        std::lock_guard lock(mutex);
        if (appliedValid && SameTimeouts(applied, wanted)) {
            return true;
        }
        COMMTIMEOUTS copy = wanted;
        appliedValid = ::SetCommTimeouts(port.Get(), &copy) != 0;
        error = appliedValid ? ERROR_SUCCESS : ::GetLastError();
        applied = wanted;
        return appliedValid;
    }

    // Waits until `deadline` unless Close wakes us first.
    void WaitOut(Clock::time_point deadline) const
    {
        ::WaitForSingleObject(closeEvent.Get(), MillisecondsLeft(deadline));
    }

    // One overlapped read (into `readInto`) or write (from `writeFrom`) of `size` bytes; the other one is null.
    // The driver ends it, Close or `bound` cancels it. The request works on its own buffer, so that one the driver never completes can be
    // given up without anything of the caller's still in the driver's hands.
    Transfer Run(HANDLE handle, uint8_t* readInto, const uint8_t* writeFrom, DWORD size, DWORD& transferred,
                 Clock::time_point bound)
    {
        const bool read = readInto != nullptr;
        transferred = 0;
        auto request = std::make_unique<Request>();
        request->done.Reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (!request->done.Valid()) {
            return Transfer::Failed;
        }
        request->overlapped.hEvent = request->done.Get();
        request->buffer.resize(std::max<DWORD>(size, 1));
        if (!read && size > 0) {
            std::memcpy(request->buffer.data(), writeFrom, size);
        }
        const BOOL started =
            read ? ::ReadFile(handle, request->buffer.data(), size, nullptr, &request->overlapped)
                 : ::WriteFile(handle, request->buffer.data(), size, nullptr, &request->overlapped);
        if (!started) {
            const DWORD error = ::GetLastError();
            if (error != ERROR_IO_PENDING) {
                return MeansGone(error) ? Transfer::Gone : Transfer::Failed;
            }
        }
        const HANDLE events[2] = {request->done.Get(), closeEvent.Get()};
        const DWORD woke = ::WaitForMultipleObjects(2, events, FALSE, MillisecondsLeft(bound));
        const bool cancelled = woke != WAIT_OBJECT_0;
        if (cancelled) {
            ::CancelIoEx(handle, &request->overlapped);
        }
        // After a cancel the request still completes, with what it moved so far; its buffer is free again
        // only then. A driver whose device was pulled out may never complete it: after a bound the request
        // is given up and left to the driver for good (a few bytes, not a thread), and the device counts as
        // gone.
        DWORD moved = 0;
        BOOL ok = FALSE;
        DWORD error = ERROR_SUCCESS;
        if (!AwaitCompletion(handle, *request, cancelled ? static_cast<DWORD>(kCancelBound.count()) : 0, moved,
                             ok, error)) {
            [[maybe_unused]] Request* abandoned = request.release();
            return woke == WAIT_OBJECT_0 + 1 ? Transfer::Closing : Transfer::Gone;
        }
        moved = std::min(moved, size);
        if (read && moved > 0) {
            std::memcpy(readInto, request->buffer.data(), moved);
        }
        transferred = moved;
        if (woke == WAIT_OBJECT_0 + 1) {
            return Transfer::Closing;
        }
        if (!ok && !(cancelled && error == ERROR_OPERATION_ABORTED)) {
            // An abort we did not ask for is the driver's: its device has gone.
            return MeansGone(error) ? Transfer::Gone : Transfer::Failed;
        }
        return Transfer::Done;
    }
};

SerialPort::SerialPort() : m_impl(std::make_unique<Impl>()) {}

SerialPort::~SerialPort()
{
    Close();
}

SerialOpenError SerialPort::Open(const std::string& path)
{
    Close();
    // No sharing: a COM port has one user at a time.
    UniqueHandle port(::CreateFileW(win32::Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr));
    if (!port.Valid()) {
        return ErrorFromLastError(::GetLastError());
    }
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (::GetCommState(port.Get(), &dcb) == 0) {
        return SerialOpenError::NotASerialPort;
    }
    // A port keeps the time-outs of its last user: none for writes, whose bound is ours; reads set their own.
    COMMTIMEOUTS none{};
    ::SetCommTimeouts(port.Get(), &none);
    UniqueHandle closeEvent(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!closeEvent.Valid()) {
        return SerialOpenError::Other;
    }
    std::lock_guard lock(m_impl->mutex);
    m_impl->port = std::move(port);
    m_impl->closeEvent = std::move(closeEvent);
    m_impl->path = path;
    m_impl->appliedValid = false;
    m_impl->lost = false;
    return SerialOpenError::None;
}

bool SerialPort::IsOpen() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->port.Valid() && !m_impl->users.Closing();
}

std::string SerialPort::Path() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->path;
}

bool SerialPort::Configure(uint32_t baudRate)
{
    if (std::find(std::begin(kSupportedRates), std::end(kSupportedRates), baudRate) == std::end(kSupportedRates)) {
        return false;
    }
    std::lock_guard lock(m_impl->mutex);
    if (!m_impl->port.Valid()) {
        return false;
    }
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (::GetCommState(m_impl->port.Get(), &dcb) == 0) {
        if (MeansGone(::GetLastError())) {
            m_impl->lost = true;
        }
        return false;
    }
    dcb.BaudRate = baudRate;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fParity = FALSE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fTXContinueOnXoff = TRUE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fAbortOnError = FALSE;
    dcb.XonChar = 0x11;
    dcb.XoffChar = 0x13;
    return ::SetCommState(m_impl->port.Get(), &dcb) != 0;
}

bool SerialPort::SetXonXoffInput(bool enabled)
{
    std::lock_guard lock(m_impl->mutex);
    if (!m_impl->port.Valid()) {
        return false;
    }
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (::GetCommState(m_impl->port.Get(), &dcb) == 0) {
        if (MeansGone(::GetLastError())) {
            m_impl->lost = true;
        }
        return false;
    }
    dcb.fInX = enabled ? TRUE : FALSE;
    return ::SetCommState(m_impl->port.Get(), &dcb) != 0;
}

void SerialPort::SetReadTimeouts(const ReadTimeouts& timeouts)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->readTimeouts = timeouts;
}

void SerialPort::SetWriteTimeout(std::chrono::milliseconds timeout)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->writeTimeout = std::clamp(timeout, std::chrono::milliseconds{1},
                                      std::chrono::milliseconds{MAXDWORD - 1});
}

// Reads with a total time-out go to the driver as they are: COMMTIMEOUTS has the same meaning. The other
// two kinds are built from requests that each have a total time-out, because their COMMTIMEOUTS spellings
// (MAXDWORD members) are not kept by every driver (Wine's overlapped reads wait for ever): "at once" reads
// only what the driver has queued, and an interval alone waits that long for each next byte and then takes
// what is queued behind it.
size_t SerialPort::ReadLine(uint8_t* buffer, size_t count)
{
    if (count == 0) {
        return 0;
    }
    const Impl::Use use = m_impl->BeginUse();
    const HANDLE handle = use.handle;
    if (handle == nullptr) {
        return 0;
    }
    const ReadTimeouts& timeouts = use.readTimeouts;
    const auto start = Clock::now();
    const std::chrono::milliseconds total{uint64_t{timeouts.totalMultiplierMs} * count +
                                          timeouts.totalConstantMs};
    const std::chrono::milliseconds interval{timeouts.intervalMs};
    const auto firstDeadline = start + (total.count() > 0 ? total : interval);
    if (m_impl->lost) {
        // Known to be gone: a caller that reads on regardless gets silence, so that its loop does not spin.
        m_impl->WaitOut(firstDeadline);
        m_impl->EndUse();
        return 0;
    }

    size_t got = 0;
    bool failed = false;
    bool gone = false;
    bool closing = false;
    // One request for up to `want` bytes under `driver` time-outs; false when it ended the read.
    auto request = [&](size_t want, const ReadTimeouts& driver, std::chrono::milliseconds bound) {
        DWORD error = ERROR_SUCCESS;
        if (!m_impl->ApplyTimeouts(DriverTimeouts(driver), error)) {
            failed = true;
            gone = MeansGone(error);
            return false;
        }
        DWORD n = 0;
        const DWORD size = static_cast<DWORD>(std::min<size_t>(want, MAXDWORD));
        const Transfer result =
            m_impl->Run(handle, buffer + got, nullptr, size, n, Clock::now() + bound + kDriverGrace);
        got += n;
        failed = result == Transfer::Failed || result == Transfer::Gone;
        gone = result == Transfer::Gone;
        closing = result == Transfer::Closing;
        return result == Transfer::Done && n > 0;
    };
    // What the driver holds already, without waiting for more.
    auto takeQueued = [&] {
        COMSTAT status{};
        DWORD errors = 0;
        if (::ClearCommError(handle, &errors, &status) == 0) {
            failed = true;
            gone = MeansGone(::GetLastError());
            return;
        }
        const size_t queued = std::min<size_t>(status.cbInQue, count - got);
        if (queued > 0) {
            request(queued, {0, 0, 1}, std::chrono::milliseconds{1});
        }
    };

    if (total.count() > 0) {
        request(count, timeouts, total);
    } else if (interval.count() == 0) {
        takeQueued();
    } else {
        while (got < count && !failed && !closing &&
               request(1, {0, 0, timeouts.intervalMs}, interval) && got < count) {
            takeQueued();
        }
    }
    if (gone && !closing) {
        m_impl->lost = true;  // no waiting: a device that has gone is not a quiet line
    } else if (failed && got == 0 && !closing) {
        m_impl->WaitOut(firstDeadline);  // behave like a silent line instead of returning at once
    }
    m_impl->EndUse();
    return got;
}

size_t SerialPort::WriteLine(const uint8_t* data, size_t count)
{
    if (m_impl->lost) {
        return 0;
    }
    const Impl::Use use = m_impl->BeginUse();
    const HANDLE handle = use.handle;
    if (handle == nullptr) {
        return 0;
    }
    const std::chrono::milliseconds timeout = use.writeTimeout;
    const auto start = Clock::now();
    const auto deadline = start + timeout;
    size_t written = 0;
    bool failed = false;
    while (!failed && written < count && Clock::now() < deadline) {
        const DWORD want = static_cast<DWORD>(std::min<size_t>(count - written, MAXDWORD));
        DWORD n = 0;
        const Transfer result =
            m_impl->Run(handle, nullptr, data + written, want, n, deadline);
        written += n;
        if (result == Transfer::Gone) {
            m_impl->lost = true;  // reported at once: the caller learns that the device has gone
            break;
        }
        if (result == Transfer::Failed) {
            failed = true;
        }
        if (result != Transfer::Done || n == 0) {
            break;
        }
    }
    if (failed) {
        // The device has gone: report after a short pause so that a writing loop does not spin.
        m_impl->WaitOut(std::min(deadline, start + kFailedWriteBackoff));
    }
    m_impl->EndUse();
    return written;
}

bool SerialPort::Lost() const
{
    return m_impl->lost;
}

bool SerialPort::CheckPresent()
{
    std::lock_guard lock(m_impl->mutex);
    if (!m_impl->port.Valid() || m_impl->lost) {
        return false;
    }
    COMSTAT status{};
    DWORD errors = 0;
    if (::ClearCommError(m_impl->port.Get(), &errors, &status) == 0 && MeansGone(::GetLastError())) {
        m_impl->lost = true;
        return false;
    }
    return true;
}

void SerialPort::Close()
{
    Impl& impl = *m_impl;
    // The close event cancels every request in flight.
    impl.users.Close([&] { return impl.port.Valid(); }, [&] { ::SetEvent(impl.closeEvent.Get()); },
                     [&] {
                         impl.port.Reset();
                         impl.closeEvent.Reset();
                         impl.path.clear();
                         impl.appliedValid = false;
                         impl.lost = false;
                     });
}

}  // namespace platform
