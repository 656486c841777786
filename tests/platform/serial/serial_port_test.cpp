// The serial port against a real pseudo-terminal: time-outs, exclusive use, bounded writes, and one reader
// beside one writer. Time bounds are loose on purpose: they catch a wait without end, not a slow machine.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/serial/serial_port.h"
#include "sim/common/pseudo_terminal.h"
#include "tests/platform/serial/port_holder_process.h"
#include "tests/platform/serial/serial_port_checks.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using platform::ReadTimeouts;
using platform::SerialOpenError;
using platform::SerialPort;

// Each test gets a new pseudo-terminal with the port already open on its slave side. The test
// plays the device through m_pty, the master side, and the program through m_port.
class SerialPortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion here skips the test body, so the tests can rely on an open,
        // configured port.
        ASSERT_EQ(m_port.Open(m_pty.SlavePath()), SerialOpenError::None);
        ASSERT_TRUE(m_port.Configure(115200));
    }

    // Declared before the port, so it is destroyed after it and the line outlives its user.
    sim::PseudoTerminal m_pty;
    SerialPort m_port;
};

TEST_F(SerialPortTest, OneByteReadReturnsNothingAfterTheTotalConstant)
{
    // The time-outs tried include an interval of 1000 ms with a total of 400 ms. That read must
    // end at about 400 ms, as the interval does not count before a first byte.
    serialchecks::SilentOneByteReadsEndAtTheTotalConstant(m_port);
}

TEST_F(SerialPortTest, BytesArriveInOrderAndHighBytesSurvive)
{
    m_port.SetReadTimeouts({10, 0, 500});
    // These values show that the line is raw: a terminal in its usual line mode would turn 0x0D
    // into a newline and hold bytes back until a line ends.
    ASSERT_EQ(m_pty.Write(std::vector<uint8_t>{0x6C, 0xE4, 0xFF, 0x00, 0x0D}), 5u);
    std::vector<uint8_t> got;
    uint8_t byte = 0;
    // Ends with the first read that finds nothing for 500 ms, so a byte too many would be caught
    // as well.
    while (m_port.ReadByte(byte)) {
        got.push_back(byte);
    }
    EXPECT_EQ(got, (std::vector<uint8_t>{0x6C, 0xE4, 0xFF, 0x00, 0x0D}));
}

TEST_F(SerialPortTest, BlockReadEndsAtIntervalTimeoutAfterFirstByte)
{
    // Three bytes cannot fill the 16-byte buffer, so only a time-out ends the read. With 50 ms
    // between bytes and 5000 ms in total, a return within 4 s shows that the interval did it.
    m_port.SetReadTimeouts({50, 0, 5000});
    ASSERT_EQ(m_pty.Write("abc"), 3u);
    uint8_t buffer[16] = {};
    const auto start = Clock::now();
    EXPECT_EQ(m_port.Read(buffer, sizeof buffer), 3u);
    EXPECT_LT(Clock::now() - start, 4s) << "the interval, not the total, ends a read once bytes flowed";
}

TEST_F(SerialPortTest, WritesReachTheDevice)
{
    m_port.SetWriteTimeout(1s);
    EXPECT_EQ(m_port.Write("BoOt\r"), 5u);
    EXPECT_EQ(m_pty.ReadSome(2s), (std::vector<uint8_t>{'B', 'o', 'O', 't', '\r'}));
}

TEST_F(SerialPortTest, SecondOpenOfTheSamePortFails)
{
    SerialPort second;
    // The fixture's own port holds the terminal here, in the same process.
    EXPECT_EQ(second.Open(m_pty.SlavePath()), SerialOpenError::Busy);
    m_port.Close();
    EXPECT_EQ(second.Open(m_pty.SlavePath()), SerialOpenError::None) << "closing releases the port";
}

TEST(SerialPortOpenTest, PortHeldOpenByAnotherProgramIsBusyUnlessThatProgramIsTheLinesPeer)
{
    sim::PseudoTerminal pty;
    sim::PseudoTerminal otherPty;
    struct Case {
        const char* holder;
        std::vector<int> inherited;  // descriptors of this process the other program gets
        bool holdsPort;              // the other program opens the port itself, without a lock
        SerialOpenError expected;
    };
    // Holding the slave makes the port busy, unless the same program also holds that terminal's
    // master: then it is the far end of the line. The third row shows that another terminal's
    // master does not count, and the fourth that the master alone does not block the port.
    const Case cases[] = {
        {"a program that opened it without a lock", {}, true, SerialOpenError::Busy},
        {"the line's peer (it holds the terminal's master)", {pty.MasterFd()}, true, SerialOpenError::None},
        {"a program with another terminal's master", {otherPty.MasterFd()}, true, SerialOpenError::Busy},
        {"a program with only the master", {pty.MasterFd()}, false, SerialOpenError::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.holder);
        SerialPort port;
        {
            // The holder lives only in this inner scope. Its destructor kills the child and waits
            // for it, so its descriptors are closed before the open that follows.
            platform::testing::PortHolderProcess holder(
                c.inherited, c.holdsPort ? std::vector<std::string>{pty.SlavePath()} : std::vector<std::string>{});
            ASSERT_TRUE(holder.Running());
            EXPECT_EQ(port.Open(pty.SlavePath()), c.expected);
            EXPECT_EQ(port.IsOpen(), c.expected == SerialOpenError::None);
            // An expected success leaves the port open, and the same object is opened again below.
            port.Close();
        }
        EXPECT_EQ(port.Open(pty.SlavePath()), SerialOpenError::None) << "free again once the holder has gone";
    }
}

TEST(SerialPortOpenTest, MissingAndNonTerminalPathsFail)
{
    SerialPort port;
    // The two failures differ: the first path does not exist, while /dev/null can be opened but is
    // no terminal. After both, the port must act as closed, with reads and writes that transfer
    // nothing and a Close that may be repeated.
    EXPECT_EQ(port.Open("/dev/does-not-exist-qv"), SerialOpenError::NotFound);
    EXPECT_EQ(port.Open("/dev/null"), SerialOpenError::NotASerialPort);
    EXPECT_FALSE(port.IsOpen());
    uint8_t byte = 0;
    EXPECT_FALSE(port.ReadByte(byte));
    EXPECT_EQ(port.Write("x"), 0u);
    port.Close();
    port.Close();
}

TEST_F(SerialPortTest, WriteToAPeerThatStopsReadingReturnsAfterItsTimeout)
{
    // The device end never reads: the terminal's buffer fills and a write comes back short.
    serialchecks::WritesToAStalledPeerComeBackShort(m_port);
}

TEST_F(SerialPortTest, OneThreadWritesWhileAnotherReads)
{
    // The short read time-out lets the reader look at the running flag about every 10 ms, so it
    // can be joined soon after the flag is cleared.
    m_port.SetReadTimeouts({10, 0, 10});
    m_port.SetWriteTimeout(1s);
    std::atomic<bool> running{true};
    std::atomic<int> received{0};
    // This thread and the main thread use m_port at the same time with no lock between them, which
    // is what the test is about. The counter and the flag they share are atomic.
    std::thread reader([&] {
        uint8_t byte = 0;
        while (running) {
            if (m_port.ReadByte(byte) && byte == 'l') {
                ++received;
            }
        }
    });
    std::thread device([&] {
        // Drains the probes and answers each batch with one 'l'.
        const auto deadline = Clock::now() + 20s;
        // The deadline here and in the writing loop keeps a lost answer from hanging the test; the
        // count at the end then fails instead.
        while (received < 5 && Clock::now() < deadline) {
            if (!m_pty.ReadSome(100ms).empty()) {
                m_pty.Write("l");
            }
        }
    });
    const auto deadline = Clock::now() + 20s;
    while (received < 5 && Clock::now() < deadline) {
        m_port.Write("BoOt\r");
        std::this_thread::sleep_for(1ms);
    }
    // Must come before the join, as the reader has no deadline of its own. The device thread stops
    // by itself at five answers or at its deadline.
    running = false;
    reader.join();
    device.join();
    // More than five is possible: the device may answer another batch before the reader has
    // counted the fifth.
    EXPECT_GE(received.load(), 5);
}

TEST_F(SerialPortTest, CloseEndsAReadInFlightAtOnce)
{
    serialchecks::CloseEndsAReadInFlight(m_port);
}

TEST(SerialPortVanishTest, ReadsOfAVanishedDeviceWaitOutTheirTimeoutInsteadOfSpinning)
{
    SerialPort port;
    {
        // Leaving this scope destroys the terminal while the port is still open on it, like an
        // adapter pulled out in use.
        sim::PseudoTerminal pty;
        ASSERT_EQ(port.Open(pty.SlavePath()), SerialOpenError::None);
        port.SetReadTimeouts({50, 0, 50});
    }
    const auto start = Clock::now();
    uint8_t byte = 0;
    int reads = 0;
    while (Clock::now() - start < 300ms) {
        EXPECT_FALSE(port.ReadByte(byte));
        ++reads;
    }
    // Reads of 50 ms fit about six times into 300 ms. The limit of 100 leaves ample room for early
    // returns, yet a loop of reads that fail at once would pass it quickly.
    EXPECT_LT(reads, 100) << "each failed read should take about its time-out";
}

TEST_F(SerialPortTest, UnsupportedRateIsRefusedAndXonXoffCanBeSwitched)
{
    // Good rates are set after the refused one, so a refusal must leave the port usable.
    serialchecks::UnsupportedRateIsRefusedAndXonXoffCanBeSwitched(m_port);
}

}  // namespace
