/*
 * Gives tests a real TCP peer on the loopback interface, built on Winsock. Socket handles are kept
 * as intptr_t, the type the shared class declaration uses, and are cast back to SOCKET for each
 * system call. The listener takes whatever free port the system gives it, and Accept passes
 * ownership of a connection to the peer it returns. Filler clients belong to the listener and are
 * closed with it.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

#include "tests/platform/network/loopback_peer.h"

namespace testsupport {

// Clients whose connections fill the listen queue; they stay open as long as the listener.
struct QueueFillers {
    std::vector<SOCKET> sockets;
    ~QueueFillers()
    {
        for (const SOCKET s : sockets) {
            ::closesocket(s);
        }
    }
};

namespace {

constexpr int kQueueFillers = 8;
// SOCKET is unsigned, so "no socket" is tested by comparing with this value, not by sign.
const intptr_t kNoSocket = static_cast<intptr_t>(INVALID_SOCKET);

SOCKET Native(intptr_t socket)
{
    return static_cast<SOCKET>(socket);
}

sockaddr_in Loopback(uint16_t port)
{
    // The static runs WSAStartup once, on the first call, and keeps its result, so after a failure
    // every later call throws too.
    static const bool started = [] {
        WSADATA data{};
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    if (!started) {
        throw std::runtime_error("Winsock did not start");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

}  // namespace

LoopbackPeer::LoopbackPeer() : m_socket(kNoSocket) {}
LoopbackPeer::LoopbackPeer(intptr_t socket) : m_socket(socket) {}
LoopbackPeer::~LoopbackPeer()
{
    Close();
}
LoopbackPeer::LoopbackPeer(LoopbackPeer&& other) noexcept : m_socket(std::exchange(other.m_socket, kNoSocket)) {}
LoopbackPeer& LoopbackPeer::operator=(LoopbackPeer&& other) noexcept
{
    if (this != &other) {
        // The socket held so far must go first, as the next line overwrites the only handle to it.
        Close();
        m_socket = std::exchange(other.m_socket, kNoSocket);
    }
    return *this;
}

bool LoopbackPeer::Valid() const
{
    return m_socket != kNoSocket;
}

bool LoopbackPeer::Send(const std::string& text)
{
    // Winsock takes and returns lengths as int, hence the casts. SOCKET_ERROR is -1 and never
    // equals a text size, so an error gives false, and so does a partial send.
    return ::send(Native(m_socket), text.data(), static_cast<int>(text.size()), 0) ==
           static_cast<int>(text.size());
}

std::string LoopbackPeer::ReceiveExactly(size_t count)
{
    std::string bytes(count, '\0');
    // MSG_WAITALL holds the call until count bytes are there, the connection ends or an error
    // occurs; the resize below then cuts the unused zeros off.
    const int n = ::recv(Native(m_socket), bytes.data(), static_cast<int>(count), MSG_WAITALL);
    bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return bytes;
}

void LoopbackPeer::Close()
{
    if (m_socket != kNoSocket) {
        ::closesocket(Native(std::exchange(m_socket, kNoSocket)));
    }
}

LoopbackListener::LoopbackListener(int backlog, Family family) : m_socket(kNoSocket)
{
    sockaddr_storage address{};
    int length = 0;
    if (family == Family::Ipv6) {
        auto* six = reinterpret_cast<sockaddr_in6*>(&address);
        six->sin6_family = AF_INET6;
        six->sin6_addr = in6addr_loopback;
        length = sizeof(sockaddr_in6);
    } else {
        // Port 0 asks the system for a free port, which getsockname reports further down.
        const sockaddr_in four = Loopback(0);
        std::memcpy(&address, &four, sizeof four);
        length = sizeof four;
    }
    const SOCKET s = ::socket(family == Family::Ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET || ::bind(s, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(s, backlog) != 0 || ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (s != INVALID_SOCKET) {
            ::closesocket(s);
        }
        throw std::runtime_error("no loopback listener");
    }
    // Stored only after all steps succeeded, so a failed constructor leaves the local handle as
    // the one thing to close.
    m_socket = static_cast<intptr_t>(s);
    m_port = family == Family::Ipv6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port)
                                    : ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
}

LoopbackListener::~LoopbackListener()
{
    m_fillers.reset();
    ::closesocket(Native(m_socket));
}

LoopbackPeer LoopbackListener::Accept()
{
    // A failed accept returns INVALID_SOCKET, which the cast turns into kNoSocket, so the caller
    // sees it through Valid().
    return LoopbackPeer(static_cast<intptr_t>(::accept(Native(m_socket), nullptr, nullptr)));
}

void LoopbackListener::FillQueue()
{
    m_fillers = std::make_unique<QueueFillers>();
    const sockaddr_in address = Loopback(m_port);
    for (int i = 0; i < kQueueFillers; ++i) {
        const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        if (s == INVALID_SOCKET) {
            break;
        }
        // Handed to the owner before connecting, so it is closed later whatever connect returns.
        m_fillers->sockets.push_back(s);
        // The non-blocking mode has to be set before connect, or a full queue would hold the test
        // here.
        u_long nonBlocking = 1;
        ::ioctlsocket(s, FIONBIO, &nonBlocking);
        ::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address);  // completes or stays pending
    }
}

}  // namespace testsupport
