// The TCP client against a listener on 127.0.0.1: data, closed-by-peer and time-out are told apart, and the
// set-up failures come back as their own results.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "platform/posix_io.h"
#include "platform/tcp_client.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using platform::TcpClient;
using platform::TcpReceiveResult;
using platform::TcpSetupResult;
using platform::posix::UniqueFd;

// A listening socket on an ephemeral loopback port.
class Listener {
public:
    Listener()
    {
        m_fd.Reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_fd.Get(), reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(m_fd.Get(), 4) != 0 ||
            ::getsockname(m_fd.Get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("no loopback listener");
        }
        m_port = ntohs(address.sin_port);
    }
    uint16_t Port() const { return m_port; }
    UniqueFd Accept() { return UniqueFd(::accept4(m_fd.Get(), nullptr, nullptr, SOCK_CLOEXEC)); }

private:
    UniqueFd m_fd;
    uint16_t m_port = 0;
};

TEST(TcpClientTest, ExchangesDataWithThePeer)
{
    Listener listener;
    TcpClient client;
    ASSERT_EQ(client.Connect("127.0.0.1", listener.Port(), 2s), TcpSetupResult::Ok);
    UniqueFd peer = listener.Accept();
    ASSERT_TRUE(peer.Valid());

    ASSERT_EQ(::send(peer.Get(), "REQUEST_AUTH", 12, 0), 12);
    char buffer[64] = {};
    const auto result = client.Receive(buffer, sizeof buffer, 5s);
    ASSERT_EQ(result.kind, TcpReceiveResult::Kind::Data);
    EXPECT_EQ(std::string(buffer, result.count), "REQUEST_AUTH");

    ASSERT_TRUE(client.SendAll("qv410/secret", 12, 5s));
    char echo[12] = {};
    ASSERT_EQ(::recv(peer.Get(), echo, sizeof echo, MSG_WAITALL), 12);
    EXPECT_EQ(std::string(echo, 12), "qv410/secret");
}

TEST(TcpClientTest, HostNamesResolve)
{
    Listener listener;
    TcpClient client;
    // No Accept is needed, since a connection waiting in the listener's queue already counts as
    // made.
    EXPECT_EQ(client.Connect("localhost", listener.Port(), 2s), TcpSetupResult::Ok);
}

TEST(TcpClientTest, ClosedByPeerIsNotATimeout)
{
    Listener listener;
    TcpClient client;
    ASSERT_EQ(client.Connect("127.0.0.1", listener.Port(), 2s), TcpSetupResult::Ok);
    listener.Accept().Reset();
    char buffer[16];
    EXPECT_EQ(client.Receive(buffer, sizeof buffer, 5s).kind, TcpReceiveResult::Kind::Closed);
}

TEST(TcpClientTest, SilentPeerTimesOutWithinTheBound)
{
    Listener listener;
    TcpClient client;
    ASSERT_EQ(client.Connect("127.0.0.1", listener.Port(), 2s), TcpSetupResult::Ok);
    UniqueFd peer = listener.Accept();
    char buffer[16];
    const auto start = Clock::now();
    EXPECT_EQ(client.Receive(buffer, sizeof buffer, 100ms).kind, TcpReceiveResult::Kind::TimedOut);
    const auto waited = Clock::now() - start;
    EXPECT_GE(waited, 100ms);
    EXPECT_LT(waited, 5s);
}

TEST(TcpClientTest, SetupFailuresAreReportedDistinctly)
{
    TcpClient client;
    EXPECT_EQ(client.Connect("", 9999, 2s), TcpSetupResult::ResolveFailed);
    EXPECT_EQ(client.Connect("no-such-host.invalid", 9999, 2s), TcpSetupResult::ResolveFailed);
    EXPECT_EQ(client.Connect("999.1.2.3", 9999, 2s), TcpSetupResult::ResolveFailed);

    uint16_t freePort = 0;
    {
        Listener listener;  // a port that was just free; nobody listens on it once this closes
        freePort = listener.Port();
    }
    EXPECT_EQ(client.Connect("127.0.0.1", freePort, 2s), TcpSetupResult::ConnectFailed);
    EXPECT_FALSE(client.IsOpen());
}

TEST(TcpClientTest, OperationsOnAClosedClientFailHarmlessly)
{
    TcpClient client;
    char buffer[4];
    // On a client that was never connected, sending returns false and receiving gives Failed, not
    // Closed or TimedOut, which would suggest that there had been a connection. Closing is allowed
    // without one, and repeatedly.
    EXPECT_FALSE(client.SendAll("x", 1, 1s));
    EXPECT_EQ(client.Receive(buffer, sizeof buffer, 1s).kind, TcpReceiveResult::Kind::Failed);
    client.Close();
    client.Close();
}

}  // namespace
