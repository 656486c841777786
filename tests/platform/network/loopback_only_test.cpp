// The test command runs its stages in a network namespace that holds only loopback, so no test can reach a
// device on the local network, whatever address it was given. This shows the guard where it is up: with no
// route but loopback, a connection to a private address fails at once. Anywhere else the test connects to
// nothing and skips itself, so it can never send a packet.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <chrono>
#include <fstream>
#include <string>

#include "platform/network/tcp_client.h"

namespace {

using namespace std::chrono_literals;

/// True when the IPv4 routing table lists no route at all (loopback's routes live in the local table, which
/// /proc/net/route does not show).
bool OnlyLoopbackIsRouted()
{
    std::ifstream routes("/proc/net/route");
    if (!routes)
        return false;
    std::string line;
    std::getline(routes, line);  // the column header
    while (std::getline(routes, line)) {
        if (line.find_first_not_of(" \t") != std::string::npos)
            return false;
    }
    return true;
}

constexpr const char* kPrivateAddress = "10.255.255.1";
constexpr uint16_t kDiscardPort = 9;

TEST(LoopbackOnlyGuard, APrivateAddressIsUnreachable)
{
    if (!OnlyLoopbackIsRouted())
        GTEST_SKIP() << "this machine has routes beyond loopback: the guard is not up, nothing is tried";

    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(kDiscardPort);
    ASSERT_EQ(::inet_pton(AF_INET, kPrivateAddress, &address.sin_addr), 1);
    const int result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    const int error = errno;
    ::close(fd);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(error, ENETUNREACH) << "expected 'network unreachable', got: " << std::strerror(error);

    // The tools' own client gives up at once too, long before its connect bound.
    platform::TcpClient client;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(client.Connect(kPrivateAddress, kDiscardPort, 60s), platform::TcpSetupResult::ConnectFailed);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
}

}  // namespace
