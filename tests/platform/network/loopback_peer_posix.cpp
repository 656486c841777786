/*
 * Gives tests a real TCP peer on the loopback interface, built on POSIX sockets. A listener binds
 * to port 0, reads back the port the kernel chose, and hands out an accepted connection as a peer
 * that owns its descriptor, with -1 for no socket. Accept blocks until a client has connected.
 * FillQueue instead uses up the listen queue with clients that nobody accepts.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

#include "tests/platform/network/loopback_peer.h"

namespace testsupport {

// Clients whose connections fill the listen queue; they stay open as long as the listener.
struct QueueFillers {
    std::vector<int> sockets;
    ~QueueFillers()
    {
        for (const int s : sockets) {
            ::close(s);
        }
    }
};

namespace {

constexpr int kQueueFillers = 8;

sockaddr_in Loopback(uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

}  // namespace

LoopbackPeer::LoopbackPeer() : m_socket(-1) {}
LoopbackPeer::LoopbackPeer(intptr_t socket) : m_socket(socket) {}
LoopbackPeer::~LoopbackPeer()
{
    Close();
}
LoopbackPeer::LoopbackPeer(LoopbackPeer&& other) noexcept : m_socket(std::exchange(other.m_socket, -1)) {}
LoopbackPeer& LoopbackPeer::operator=(LoopbackPeer&& other) noexcept
{
    // Without this check a self-move would close the socket and lose it.
    if (this != &other) {
        Close();
        m_socket = std::exchange(other.m_socket, -1);
    }
    return *this;
}

bool LoopbackPeer::Valid() const
{
    return m_socket >= 0;
}

bool LoopbackPeer::Send(const std::string& text)
{
    // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise SIGPIPE
    // would end the test process. A partial send counts as failure.
    return ::send(static_cast<int>(m_socket), text.data(), text.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(text.size());
}

std::string LoopbackPeer::ReceiveExactly(size_t count)
{
    std::string bytes(count, '\0');
    const ssize_t n = ::recv(static_cast<int>(m_socket), bytes.data(), count, MSG_WAITALL);
    // With count 12 and a connection that ends after 5 bytes, recv returns 5 and the text shrinks
    // to 5; an error (-1) gives an empty text.
    bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return bytes;
}

void LoopbackPeer::Close()
{
    if (m_socket >= 0) {
        ::close(static_cast<int>(std::exchange(m_socket, -1)));
    }
}

LoopbackListener::LoopbackListener(int backlog, Family family)
    : m_socket(::socket(family == Family::Ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
{
    sockaddr_storage address{};
    socklen_t length = 0;
    if (family == Family::Ipv6) {
        auto* six = reinterpret_cast<sockaddr_in6*>(&address);
        six->sin6_family = AF_INET6;
        six->sin6_addr = in6addr_loopback;
        length = sizeof(sockaddr_in6);
    } else {
        const sockaddr_in four = Loopback(0);
        std::memcpy(&address, &four, sizeof four);
        length = sizeof four;
    }
    const int fd = static_cast<int>(m_socket);
    // Each step needs the one before, and getsockname overwrites address with the port in use. A
    // constructor that throws gets no destructor call, so the descriptor is closed here.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, backlog) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd >= 0) {
            ::close(fd);
        }
        throw std::runtime_error("no loopback listener");
    }
    m_port = family == Family::Ipv6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port)
                                    : ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
}

LoopbackListener::~LoopbackListener()
{
    // Members are destroyed after this body, so without the reset the fillers would outlive the
    // listening socket.
    m_fillers.reset();
    ::close(static_cast<int>(m_socket));
}

LoopbackPeer LoopbackListener::Accept()
{
    return LoopbackPeer(::accept4(static_cast<int>(m_socket), nullptr, nullptr, SOCK_CLOEXEC));
}

void LoopbackListener::FillQueue()
{
    m_fillers = std::make_unique<QueueFillers>();
    const sockaddr_in address = Loopback(m_port);
    for (int i = 0; i < kQueueFillers; ++i) {
        // Non-blocking, because connect would otherwise wait here once the queue is full.
        const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (s < 0) {
            break;
        }
        m_fillers->sockets.push_back(s);
        ::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address);  // completes or stays pending
    }
}

}  // namespace testsupport
