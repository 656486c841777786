#include "larkspan/engine/device_session.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "larkspan/engine/larkspan_settings.h"
#include "platform/process/secret_memory.h"

namespace larkspan {

using Clock = std::chrono::steady_clock;

DeviceSession::DeviceSession(SessionTimeouts timeouts)
    : m_timeouts(timeouts), m_host(kDefaultHost), m_portText(kDefaultPortText), m_login(kDefaultLogin)
{
    // Without this the number would stay 0, which connectDevice turns down as unreachable.
    m_portNumber = portNumberFromText(m_portText);
}

DeviceSession::~DeviceSession()
{
    closeDevice();
    forgetPassword();
}

void DeviceSession::setHost(std::string_view host)
{
    m_host = cutToLimit(host, kHostLimit);
}

void DeviceSession::setPortText(std::string_view portText)
{
    m_portText = cutToLimit(portText, kPortFieldLimit);
    // Parsed from the cut text, not from the argument, so that the number agrees with what
    // portText() returns.
    m_portNumber = portNumberFromText(m_portText);
}

void DeviceSession::setLogin(std::string_view login)
{
    m_login = cutToLimit(login, kLoginLimit);
}

void DeviceSession::setPassword(std::string_view password)
{
    forgetPassword();
    m_password = cutToLimit(password, kPasswordLimit);
}

void DeviceSession::forgetPassword()
{
    platform::WipeText(m_password);
}

std::string DeviceSession::credentials() const
{
    // built in one buffer, so that no copy of the password is left behind unwiped
    std::string password = toWindows1252Lossy(m_password);
    const platform::WipedOnExit wipePassword(password);
    const std::string login = loginOnWire();
    std::string credentials;
    credentials.reserve(login.size() + 1 + password.size());
    credentials += login;
    credentials += '/';
    credentials += password;
    return credentials;
}

std::string DeviceSession::loginOnWire() const
{
    return toWindows1252Lossy(m_login);
}

int DeviceSession::connectDevice()
{
    closeDevice();
    m_lastFailure = LinkFailure::None;
    // a port number the socket cannot take is a target that cannot be reached
    if (m_portNumber < 1 || m_portNumber > 65535) {
        m_lastFailure = LinkFailure::Unreachable;
        return static_cast<int>(platform::TcpSetupResult::ConnectFailed);
    }
    // The look-up runs beside the window so that it keeps repainting and a stop is taken at once: a system
    // look-up cannot be interrupted. The helper holds its own share of what it writes; one that overruns the
    // bound or is left behind by a stop finishes on its own and drops it.
    struct Lookup {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        std::optional<platform::Endpoint> endpoint;
    };
    auto lookup = std::make_shared<Lookup>();
    std::thread([lookup, resolver = m_resolver, host = m_host, port = static_cast<uint16_t>(m_portNumber)] {
        std::optional<platform::Endpoint> endpoint = resolver(host, port);
        const std::lock_guard lock(lookup->mutex);
        lookup->endpoint = std::move(endpoint);
        lookup->finished = true;
        lookup->done.notify_all();
    }).detach();

    const auto deadline = Clock::now() + m_timeouts.connect + m_timeouts.lookup;
    std::optional<platform::Endpoint> endpoint;
    {
        std::unique_lock lock(lookup->mutex);
        while (!lookup->done.wait_for(lock, m_timeouts.slice, [&] { return lookup->finished; })) {
            if (Clock::now() >= deadline) {
                // a look-up that has not come back in time is a host that could not be resolved
                m_lastFailure = LinkFailure::LookupFailed;
                return static_cast<int>(platform::TcpSetupResult::ResolveFailed);
            }
            lock.unlock();
            const bool stop = serveWindow();
            lock.lock();
            if (stop) {
                m_lastFailure = LinkFailure::Stopped;
                return kReceiveStopped;
            }
        }
        endpoint = lookup->endpoint;
    }
    if (!endpoint) {
        m_lastFailure = LinkFailure::LookupFailed;
        return static_cast<int>(platform::TcpSetupResult::ResolveFailed);
    }

    // the connect waits in slices on this thread, serving the window and asking for a stop between them
    auto client = std::make_unique<platform::TcpClient>();
    client->SetWireObserver(m_wireObserver);
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    const platform::TcpSetupResult result =
        client->ConnectTo(*endpoint, std::clamp(left, std::chrono::milliseconds(0), m_timeouts.connect),
                          platform::ConnectWatch{[this] { return serveWindow(); }, m_timeouts.slice});
    const platform::ConnectFailure failure = client->LastConnectFailure();
    if (failure == platform::ConnectFailure::Stopped) {
        m_lastFailure = LinkFailure::Stopped;
        return kReceiveStopped;
    }
    switch (result) {
        case platform::TcpSetupResult::Ok:
            m_client = std::move(client);
            break;
        case platform::TcpSetupResult::ResolveFailed:
            m_lastFailure = LinkFailure::LookupFailed;
            break;
        case platform::TcpSetupResult::ConnectFailed:
            switch (failure) {
                case platform::ConnectFailure::Refused:
                    m_lastFailure = LinkFailure::Refused;
                    break;
                case platform::ConnectFailure::Unreachable:
                    m_lastFailure = LinkFailure::Unreachable;
                    break;
                case platform::ConnectFailure::TimedOut:
                    m_lastFailure = LinkFailure::TimedOut;
                    break;
                case platform::ConnectFailure::None:
                case platform::ConnectFailure::Stopped:
                case platform::ConnectFailure::Other:
                    m_lastFailure = LinkFailure::Broken;
                    break;
            }
            break;
        case platform::TcpSetupResult::LibraryStartFailed:
        case platform::TcpSetupResult::SocketFailed:
            m_lastFailure = LinkFailure::Broken;
            break;
    }
    return static_cast<int>(result);
}

bool DeviceSession::serveWindow()
{
    if (m_pump) {
        // Pumping comes first, so a stop the user asks for during it counts in this same slice.
        m_pump();
    }
    return m_stopRequested && m_stopRequested();
}

void DeviceSession::closeDevice()
{
    connected = 0;
    if (m_client) {
        m_client->Close();
        m_client.reset();
    }
}

int DeviceSession::receiveInto(size_t offset, Clock::time_point deadline)
{
    for (;;) {
        // Rounded up, so 0.4 ms left waits 1 ms instead of spinning on zero waits. With 350 ms
        // left and a slice of 100 ms the wait is 100 ms; past the deadline it is 0, which still
        // makes one read for bytes already there.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        const auto wait = std::max(std::chrono::milliseconds(0), std::min(left, m_timeouts.slice));
        const platform::TcpReceiveResult result =
            m_client ? m_client->Receive(rxBuf.data() + offset, rxBuf.size() - offset, wait)
                     : platform::TcpReceiveResult{platform::TcpReceiveResult::Kind::Failed, 0};
        switch (result.kind) {
            case platform::TcpReceiveResult::Kind::Data:
                return static_cast<int>(result.count);
            case platform::TcpReceiveResult::Kind::Closed:
                return 0;
            case platform::TcpReceiveResult::Kind::Failed:
                return kReceiveFailed;
            case platform::TcpReceiveResult::Kind::TimedOut:
                break;
        }
        // Tested before the stop check, so a wait that has run out reports the time-out and does
        // not pump again.
        if (Clock::now() >= deadline) {
            return kReceiveTimedOut;
        }
        if (serveWindow()) {
            return kReceiveStopped;
        }
    }
}

int DeviceSession::noteReceive(int result)
{
    switch (result) {
        case 0:
            m_lastFailure = LinkFailure::ClosedByDevice;
            break;
        case kReceiveTimedOut:
            m_lastFailure = LinkFailure::TimedOut;
            break;
        case kReceiveStopped:
            m_lastFailure = LinkFailure::Stopped;
            break;
        default:
            m_lastFailure = result > 0 ? LinkFailure::None : LinkFailure::Broken;
            break;
    }
    return result;
}

int DeviceSession::receiveMessage(std::chrono::milliseconds timeout)
{
    // Cleared before the read, so after a failure rxCount() is 0 and no old message can pass for a
    // new one.
    rxBuf.fill(0);
    m_rxCount = 0;
    const int n = receiveInto(0, Clock::now() + timeout);
    if (n > 0) {
        m_rxCount = static_cast<size_t>(n);
    }
    return noteReceive(n);
}

int DeviceSession::receiveText(std::chrono::milliseconds timeout,
                               std::initializer_list<std::string_view> texts)
{
    const int first = receiveMessage(timeout);
    if (first <= 0) {
        return first;
    }
    // One bound for all the remaining pieces together; it does not start anew with each piece. If
    // "USERMODE:Re" arrives while "USERMODE:ReadConf" is expected, reading goes on until the text
    // is whole, the buffer is full or this bound has passed.
    const auto deadline = Clock::now() + m_timeouts.fragment;
    while (m_rxCount < rxBuf.size() && isIncompleteText(rxBuf.data(), m_rxCount, texts)) {
        const int more = receiveInto(m_rxCount, deadline);
        if (more == kReceiveStopped) {
            // A stop outranks the bytes already received. Other failures here are not noted, so
            // m_lastFailure keeps the None of the first read.
            return noteReceive(more);
        }
        if (more <= 0) {
            break;  // what came so far stands as the message
        }
        m_rxCount += static_cast<size_t>(more);
    }
    return static_cast<int>(m_rxCount);
}

bool DeviceSession::sendBytes(const void* data, size_t size)
{
    // Without a client this counts as a broken link; a send that succeeds resets an earlier
    // failure to None.
    const bool sent = m_client && m_client->SendAll(data, size, m_timeouts.send);
    m_lastFailure = sent ? LinkFailure::None : LinkFailure::Broken;
    return sent;
}

}  // namespace larkspan
