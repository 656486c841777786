#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "larkspan/engine/link_failure.h"
#include "larkspan/engine/session_timeouts.h"
#include "larkspan/engine/wire_frames.h"
#include "platform/network/tcp_client.h"

namespace larkspan {

/// What receiveMessage and receiveText return besides a byte count (> 0) or 0 for a connection the device
/// closed.
inline constexpr int kReceiveFailed = -1;    ///< the connection broke
inline constexpr int kReceiveTimedOut = -2;  ///< nothing (or not all) came within the bound
inline constexpr int kReceiveStopped = -3;   ///< the user asked to stop

/// The program's one connection to a networked device.
class DeviceSession {
public:
    /// The host-name look-up; the system's by default.
    using Resolver = std::function<std::optional<platform::Endpoint>(const std::string& host, uint16_t port)>;

    explicit DeviceSession(SessionTimeouts timeouts = {});
    ~DeviceSession();
    DeviceSession(const DeviceSession&) = delete;
    DeviceSession& operator=(const DeviceSession&) = delete;

    /// Called between the slices of every wait so that the window stays alive.
    void setPump(std::function<void()> pump) { m_pump = std::move(pump); }
    /// Asked after the pump in every slice of a wait; true ends the wait with kReceiveStopped.
    void setStopCheck(std::function<bool()> stopRequested) { m_stopRequested = std::move(stopRequested); }
    void setResolver(Resolver resolver) { m_resolver = std::move(resolver); }
    /// Sees the bytes of every connection this session opens from now on, as they go out and come in.
    void setWireObserver(platform::TcpClient::WireObserver observer) { m_wireObserver = std::move(observer); }
    const SessionTimeouts& timeouts() const { return m_timeouts; }
    void setTimeouts(const SessionTimeouts& timeouts) { m_timeouts = timeouts; }

    void setHost(std::string_view host);
    void setPortText(std::string_view portText);  ///< also recomputes the port number
    /// Login and password in UTF-8; they go out in the device's code page.
    void setLogin(std::string_view login);
    void setPassword(std::string_view password);
    /// Wipes the password from memory; the next login needs setPassword again.
    void forgetPassword();
    const std::string& host() const { return m_host; }
    const std::string& portText() const { return m_portText; }
    int portNumber() const { return m_portNumber; }
    const std::string& login() const { return m_login; }
    /// "login/password" in the device's code page, rebuilt at every login; never logged. The caller wipes it
    /// (platform::WipeText) once sent.
    std::string credentials() const;
    /// The login in the device's code page, as the device repeats it when it accepts.
    std::string loginOnWire() const;

    /// 0 on success; 1 socket library, 2 socket, 3 host look-up failed or timed out, 4 connect failed or
    /// timed out; kReceiveStopped when the user asked to stop while it waited.
    int connectDevice();
    /// Harmless when nothing is open.
    void closeDevice();
    bool isOpen() const { return m_client && m_client->IsOpen(); }
    /// Why the last set-up, receive or send with the device failed; None when it went through. Kept past
    /// closeDevice, so that it can be asked once an exchange has ended.
    LinkFailure lastFailure() const { return m_lastFailure; }

    /// Clears rxBuf and takes one message of at most 4096 bytes: the byte count, 0 when the device closed the
    /// connection, kReceiveFailed, kReceiveTimedOut when no message came within `timeout`, or
    /// kReceiveStopped.
    int receiveMessage(std::chrono::milliseconds timeout);
    int receiveMessage() { return receiveMessage(m_timeouts.reply); }
    /// As receiveMessage, but while the message ends in a proper leading part of one of `texts`, waits a
    /// little for its rest and appends it (the network may split a device text).
    int receiveText(std::chrono::milliseconds timeout, std::initializer_list<std::string_view> texts);

    bool sendBytes(const void* data, size_t size);
    bool sendText(std::string_view text) { return sendBytes(text.data(), text.size()); }

    /// The last message read as a text.
    std::string_view rxText() const { return messageText(rxBuf.data(), m_rxCount); }
    size_t rxCount() const { return m_rxCount; }

    /// 1 after an accepted login, 0 otherwise.
    int connected = 0;
    std::array<char, kRxBufSize> rxBuf{};

private:
    /// One read into rxBuf at `offset`, in slices with the pump between them.
    int receiveInto(size_t offset, std::chrono::steady_clock::time_point deadline);
    /// Pumps and asks for a stop; true when the user asked for one.
    bool serveWindow();
    /// Notes why a receive that returned `result` failed (or that it went through); returns `result`.
    int noteReceive(int result);

    SessionTimeouts m_timeouts;
    std::function<void()> m_pump;
    std::function<bool()> m_stopRequested;
    Resolver m_resolver = platform::ResolveHost;
    platform::TcpClient::WireObserver m_wireObserver;
    /// Set after a successful set-up; a set-up that overran its bound is left to finish on its own.
    std::unique_ptr<platform::TcpClient> m_client;
    std::string m_host;
    std::string m_portText;
    int m_portNumber = 0;
    std::string m_login;
    std::string m_password;
    size_t m_rxCount = 0;
    LinkFailure m_lastFailure = LinkFailure::None;
};

}  // namespace larkspan
