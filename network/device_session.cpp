/*
 * Holds the connection to one device with the address and login data used for it, and keeps its
 * caller responsive while it waits on the network. Connecting runs on a helper thread and
 * receiving in short slices; in between, m_pump is called on the caller's thread. rxBuf and
 * m_rxCount hold the latest message and are reset by the next receive, so a caller must use them
 * before asking again.
 */
#include "network/device_session.h"

#include <future>

#include "network/larkspan_settings.h"

namespace larkspan {

using Clock = std::chrono::steady_clock;

DeviceSession::DeviceSession(SessionTimeouts timeouts)
    : m_timeouts(timeouts), m_host(kDefaultHost), m_portText(kDefaultPortText), m_login(kDefaultLogin)
{
    m_portNumber = portNumberFromText(m_portText);
}

DeviceSession::~DeviceSession()
{
    closeDevice();
}

void DeviceSession::setHost(std::string_view host)
{
    m_host = cutToLimit(host, kHostLimit);
}

void DeviceSession::setPortText(std::string_view portText)
{
    m_portText = cutToLimit(portText, kPortFieldLimit);
    // connectDevice uses the number, not the text, so it has to follow each change of the text.
    m_portNumber = portNumberFromText(m_portText);
}

void DeviceSession::setLogin(std::string_view login)
{
    m_login = cutToLimit(login, kLoginLimit);
}

void DeviceSession::setPassword(std::string_view password)
{
    m_password = cutToLimit(password, kPasswordLimit);
}

std::string DeviceSession::credentials() const
{
    return m_login + "/" + m_password;
}

int DeviceSession::connectDevice()
{
    closeDevice();
    // a port number the socket cannot take is a target that cannot be reached
    if (m_portNumber < 1 || m_portNumber > 65535) {
        // Refused before the cast to uint16_t below, which would turn 65537 into port 1.
        return static_cast<int>(platform::TcpSetupResult::ConnectFailed);
    }
    // The look-up and the connect run beside the window so that it keeps repainting; the client is not
    // touched here until the helper is done.
    auto pending = std::async(
        std::launch::async, [this, host = m_host, port = static_cast<uint16_t>(m_portNumber),
                             timeout = m_timeouts.connect] { return m_client.Connect(host, port, timeout); });
    // The future of std::async waits in its destructor, so the helper cannot outlive this call
    // even if m_pump throws.
    while (pending.wait_for(m_timeouts.slice) != std::future_status::ready) {
        if (m_pump) {
            m_pump();
        }
    }
    return static_cast<int>(pending.get());
}

void DeviceSession::closeDevice()
{
    connected = 0;
    m_client.Close();
}

// Returns the number of bytes, 0 when the connection was closed, or -1 on failure or at the
// deadline. offset must be below the buffer size, or no room is left to receive into.
int DeviceSession::receiveInto(size_t offset, Clock::time_point deadline)
{
    for (;;) {
        // Rounded up, because a remainder of 0.4 ms cut to 0 would make the loop spin until the
        // deadline. Once the deadline has passed the wait is 0, which still picks up data that
        // arrived while m_pump ran.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        const auto wait = std::max(std::chrono::milliseconds(0), std::min(left, m_timeouts.slice));
        const platform::TcpReceiveResult result =
            m_client.Receive(rxBuf.data() + offset, rxBuf.size() - offset, wait);
        switch (result.kind) {
            case platform::TcpReceiveResult::Kind::Data:
                return static_cast<int>(result.count);
            case platform::TcpReceiveResult::Kind::Closed:
                return 0;
            case platform::TcpReceiveResult::Kind::Failed:
                return -1;
            case platform::TcpReceiveResult::Kind::TimedOut:
                break;
        }
        if (Clock::now() >= deadline) {
            return -1;
        }
        if (m_pump) {
            m_pump();
        }
    }
}

int DeviceSession::receiveMessage(std::chrono::milliseconds timeout)
{
    // Zeroing leaves no bytes of a longer earlier message behind a shorter one.
    rxBuf.fill(0);
    m_rxCount = 0;
    const int n = receiveInto(0, Clock::now() + timeout);
    if (n > 0) {
        m_rxCount = static_cast<size_t>(n);
    }
    return n;
}

int DeviceSession::receiveText(std::chrono::milliseconds timeout,
                               std::initializer_list<std::string_view> texts)
{
    const int first = receiveMessage(timeout);
    if (first <= 0) {
        return first;
    }
    // One deadline covers all further pieces; a piece that arrives does not renew it.
    const auto deadline = Clock::now() + m_timeouts.fragment;
    while (m_rxCount < rxBuf.size() && isIncompleteText(rxBuf.data(), m_rxCount, texts)) {
        const int more = receiveInto(m_rxCount, deadline);
        if (more <= 0) {
            break;  // what came so far stands as the message
        }
        m_rxCount += static_cast<size_t>(more);
    }
    return static_cast<int>(m_rxCount);
}

bool DeviceSession::sendBytes(const void* data, size_t size)
{
    return m_client.SendAll(data, size, m_timeouts.send);
}

}  // namespace larkspan
