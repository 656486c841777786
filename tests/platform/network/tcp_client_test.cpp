// The TCP client against a listener on 127.0.0.1 or ::1: data, closed-by-peer and time-out are told apart,
// and the set-up failures come back as their own results with the reason of a failed connect.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/network/tcp_client.h"
#include "tests/platform/network/loopback_peer.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using platform::ConnectFailure;
using platform::Endpoint;
using platform::TcpClient;
using platform::TcpReceiveResult;
using platform::TcpSetupResult;
using Listener = testsupport::LoopbackListener;

/// Connects to `host`, then one text each way between the client and the listener's peer; the wire observer
/// sees each with its direction, and nothing for a receive that timed out.
void ExchangeOneTextEachWay(Listener& listener, const std::string& host)
{
    TcpClient client;
    std::vector<std::pair<bool, std::string>> seen;
    // The bytes are copied during the call because the test reuses its receive buffer, while the
    // record is compared only at the end.
    client.SetWireObserver([&seen](bool sent, const uint8_t* data, size_t count) {
        seen.emplace_back(sent, std::string(reinterpret_cast<const char*>(data), count));
    });
    // Connect can succeed before Accept is called: the system completes the handshake for a
    // listening socket and queues the connection. That is why one thread can play both ends.
    ASSERT_EQ(client.Connect(host, listener.Port(), 2s), TcpSetupResult::Ok);
    auto peer = listener.Accept();
    ASSERT_TRUE(peer.Valid());

    ASSERT_TRUE(peer.Send("REQUEST_AUTH"));
    char buffer[64] = {};
    const auto result = client.Receive(buffer, sizeof buffer, 5s);
    ASSERT_EQ(result.kind, TcpReceiveResult::Kind::Data);
    EXPECT_EQ(std::string(buffer, result.count), "REQUEST_AUTH");

    // 12 is the length of the text without its terminating zero, and ReceiveExactly below waits
    // for the same number.
    ASSERT_TRUE(client.SendAll("qv410/secret", 12, 5s));
    EXPECT_EQ(peer.ReceiveExactly(12), "qv410/secret");
    // The peer has sent nothing more, so this must time out, and the list below must not grow a
    // third entry for it.
    EXPECT_EQ(client.Receive(buffer, sizeof buffer, 10ms).kind, TcpReceiveResult::Kind::TimedOut);
    // The flag is true for sent bytes and false for received ones, in the order they crossed the
    // wire.
    const std::vector<std::pair<bool, std::string>> expected{{false, "REQUEST_AUTH"}, {true, "qv410/secret"}};
    EXPECT_EQ(seen, expected);
}

TEST(TcpClientTest, ExchangesDataWithThePeer)
{
    Listener listener;
    ExchangeOneTextEachWay(listener, "127.0.0.1");
}

TEST(TcpClientTest, ExchangesDataOverTheIpv6Loopback)
{
    // The backlog of 4 is the default, spelled out only to reach the second parameter.
    Listener listener(4, Listener::Family::Ipv6);
    ExchangeOneTextEachWay(listener, "::1");
}

struct ResolveCase {
    const char* name;
    const char* host;
    Endpoint::Family family;
    std::array<uint8_t, 16> address;
};

class ResolveLiteral : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveLiteral, GivesTheAddressOfItsFamily)
{
    const ResolveCase& c = GetParam();
    const std::optional<Endpoint> endpoint = platform::ResolveHost(c.host, 9999);
    ASSERT_TRUE(endpoint);
    EXPECT_EQ(endpoint->family, c.family);
    // All 16 bytes are compared. An IPv4 address takes the first four, and the initializer {127,
    // 0, 0, 1} leaves the other twelve zero, so ResolveHost must leave them zero too.
    EXPECT_EQ(endpoint->address, c.address);
    EXPECT_EQ(endpoint->port, 9999);
}

INSTANTIATE_TEST_SUITE_P(
    Literals, ResolveLiteral,
    ::testing::Values(ResolveCase{"ipv4", "127.0.0.1", Endpoint::Family::Ipv4, {127, 0, 0, 1}},
                      ResolveCase{"ipv6_loopback",
                                  "::1",
                                  Endpoint::Family::Ipv6,
                                  {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
                      ResolveCase{"ipv6_mapped_ipv4",
                                  "::ffff:127.0.0.1",
                                  Endpoint::Family::Ipv6,
                                  {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 127, 0, 0, 1}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(TcpClientTest, HostNamesResolve)
{
    Listener listener;
    TcpClient client;
    // The name may resolve to ::1 as well, but this listener is on IPv4 only, so Ok means that
    // Connect got through to 127.0.0.1.
    EXPECT_EQ(client.Connect("localhost", listener.Port(), 2s), TcpSetupResult::Ok);
}

TEST(TcpClientTest, ClosedByPeerIsNotATimeout)
{
    Listener listener;
    TcpClient client;
    ASSERT_EQ(client.Connect("127.0.0.1", listener.Port(), 2s), TcpSetupResult::Ok);
    // Nothing was sent before the close, so the client's next read finds the end of the stream.
    // The 5 s below are only a limit; the close should end the wait early.
    listener.Accept().Close();
    char buffer[16];
    EXPECT_EQ(client.Receive(buffer, sizeof buffer, 5s).kind, TcpReceiveResult::Kind::Closed);
}

TEST(TcpClientTest, SilentPeerTimesOutWithinTheBound)
{
    Listener listener;
    TcpClient client;
    ASSERT_EQ(client.Connect("127.0.0.1", listener.Port(), 2s), TcpSetupResult::Ok);
    // The peer has to stay in a variable: a discarded one would close the connection in its
    // destructor, and Receive would report Closed instead of TimedOut.
    auto peer = listener.Accept();
    char buffer[16];
    const auto start = Clock::now();
    EXPECT_EQ(client.Receive(buffer, sizeof buffer, 100ms).kind, TcpReceiveResult::Kind::TimedOut);
    const auto waited = Clock::now() - start;
    // The lower bound shows that Receive really waited; the upper one is wide so that a busy
    // machine does not fail the test.
    EXPECT_GE(waited, 100ms);
    EXPECT_LT(waited, 5s);
}

TEST(TcpClientTest, SetupFailuresAreReportedDistinctly)
{
    TcpClient client;
    EXPECT_EQ(client.Connect("", 9999, 2s), TcpSetupResult::ResolveFailed);
    // names the resolver refuses by their form alone, so no look-up leaves the machine
    EXPECT_EQ(client.Connect("no such host", 9999, 2s), TcpSetupResult::ResolveFailed);
    EXPECT_EQ(client.Connect("999.1.2.3", 9999, 2s), TcpSetupResult::ResolveFailed);

    uint16_t freePort = 0;
    {
        Listener listener;  // a port that was just free; nobody listens on it once this closes
        freePort = listener.Port();
    }
    // The loopback interface answers a connect to a port without a listener with a reset, so the
    // failure is a refusal and not a time-out.
    EXPECT_EQ(client.Connect("127.0.0.1", freePort, 2s), TcpSetupResult::ConnectFailed);
    EXPECT_EQ(client.LastConnectFailure(), ConnectFailure::Refused);
    EXPECT_FALSE(client.IsOpen());

    // a later success forgets the reason
    Listener listener;
    EXPECT_EQ(client.Connect("127.0.0.1", listener.Port(), 2s), TcpSetupResult::Ok);
    EXPECT_EQ(client.LastConnectFailure(), ConnectFailure::None);
}

TEST(TcpClientTest, ConnectToAListenerThatNeverAnswersEndsAtTheTimeout)
{
    // With a backlog of 1, the eight clients of FillQueue are more than the queue holds, so the
    // connect below gets no answer.
    Listener listener(1);
    listener.FillQueue();
    TcpClient client;
    const auto start = Clock::now();
    EXPECT_EQ(client.Connect("127.0.0.1", listener.Port(), 300ms), TcpSetupResult::ConnectFailed);
    EXPECT_EQ(client.LastConnectFailure(), ConnectFailure::TimedOut);
    // Far above the 300 ms asked for, yet low enough to catch a Connect that ignores its bound and
    // waits for the system's own limit.
    EXPECT_LT(Clock::now() - start, 10s);
    EXPECT_FALSE(client.IsOpen());
}

TEST(TcpClientTest, OperationsOnAClosedClientFailHarmlessly)
{
    TcpClient client;
    char buffer[4];
    EXPECT_FALSE(client.SendAll("x", 1, 1s));
    // A client that was never connected reports Failed, distinct from the Closed and TimedOut of a
    // real connection.
    EXPECT_EQ(client.Receive(buffer, sizeof buffer, 1s).kind, TcpReceiveResult::Kind::Failed);
    client.Close();
    // The second call checks that closing may be repeated.
    client.Close();
}

}  // namespace
