// The serial port on Windows against COM ports whose far end is a simulated bootloader (under Wine, a Linux
// pseudo-terminal mapped as COM5) and a peer that never reads (COM6). Time bounds are loose on purpose: they
// catch a wait without end, not a slow machine.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/serial/serial_port.h"
#include "tests/platform/serial/serial_port_checks.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using platform::ReadTimeouts;
using platform::SerialOpenError;
using platform::SerialPort;

std::string PortFromEnvironment(const char* variable, const char* fallback)
{
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0' ? value : fallback;
}

// The simulated bootloader; QV_TEST_COM_PORT names another one.
std::string DevicePort()
{
    return PortFromEnvironment("QV_TEST_COM_PORT", "\\\\.\\COM5");
}

// A port whose far end never reads; QV_TEST_STALLED_COM_PORT names another one.
std::string StalledPort()
{
    return PortFromEnvironment("QV_TEST_STALLED_COM_PORT", "\\\\.\\COM6");
}

bool RunningUnderWine()
{
    const HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

class SerialPortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_port.Open(DevicePort()), SerialOpenError::None) << DevicePort();
        ASSERT_TRUE(m_port.Configure(115200));
        m_port.SetWriteTimeout(2s);
        Drain();
    }

    void Drain()
    {
        m_port.SetReadTimeouts({10, 0, 10});
        uint8_t byte = 0;
        while (m_port.ReadByte(byte)) {
        }
    }

    // Writes `command` and collects the answer until the line is quiet.
    std::string Exchange(const std::string& command)
    {
        EXPECT_EQ(m_port.Write(command), command.size());
        m_port.SetReadTimeouts({50, 0, 500});
        std::string answer;
        uint8_t byte = 0;
        while (answer.size() < 100000 && m_port.ReadByte(byte)) {
            answer.push_back(static_cast<char>(byte));
        }
        return answer;
    }

    // The probe puts the device into its bootloader (a device already there ignores it); the menu command
    // then brings the menu reply.
    std::string Menu()
    {
        Exchange("BoOt\r");
        return Exchange("\rSmenu\r");
    }

    SerialPort m_port;
};

TEST_F(SerialPortTest, OneByteReadOfASilentLineReturnsNothingAfterTheTotalConstant)
{
    serialchecks::SilentOneByteReadsEndAtTheTotalConstant(m_port, 2ms);  // the system timer's granularity
}

TEST_F(SerialPortTest, ReadsWithoutATotalTimeoutAreBoundedToo)
{
    // All zero: at once with what is there; an interval alone: the interval bounds the first byte as well.
    for (const auto& timeouts : {ReadTimeouts{0, 0, 0}, ReadTimeouts{50, 0, 0}}) {
        m_port.SetReadTimeouts(timeouts);
        uint8_t buffer[16] = {};
        const auto start = Clock::now();
        EXPECT_EQ(m_port.Read(buffer, sizeof buffer), 0u);
        EXPECT_LT(Clock::now() - start, 2s);
    }
}

TEST_F(SerialPortTest, TheDeviceAnswersItsMenuWithHighBytesIntact)
{
    const std::string reply = Menu();
    EXPECT_NE(reply.find("Bootloader:"), std::string::npos) << reply;
    EXPECT_NE(reply.find(std::string(16, '\xFF')), std::string::npos) << "0xFF passes the line unchanged";
}

TEST_F(SerialPortTest, BlockReadsEndAtTheIntervalOnceBytesFlowed)
{
    Menu();
    for (const auto& timeouts : {ReadTimeouts{50, 0, 5000}, ReadTimeouts{50, 0, 0}}) {
        ASSERT_EQ(m_port.Write("\rSmenu\r"), 7u);
        m_port.SetReadTimeouts({timeouts.intervalMs, 0, 3000});
        uint8_t first = 0;
        ASSERT_TRUE(m_port.ReadByte(first)) << "the device answers within the total time-out";
        m_port.SetReadTimeouts(timeouts);
        std::vector<uint8_t> buffer(4096);
        const auto start = Clock::now();
        const size_t got = m_port.Read(buffer.data(), buffer.size());
        EXPECT_GT(got, 0u);
        EXPECT_LT(Clock::now() - start, 4s) << "the interval, not the total, ends a read once bytes flowed";
        Drain();
    }
}

TEST_F(SerialPortTest, CloseEndsAReadInFlightAtOnce)
{
    serialchecks::CloseEndsAReadInFlight(m_port);
}

TEST_F(SerialPortTest, UnsupportedRateIsRefusedAndXonXoffCanBeSwitched)
{
    serialchecks::UnsupportedRateIsRefusedAndXonXoffCanBeSwitched(m_port);
}

TEST_F(SerialPortTest, SecondOpenOfTheSamePortFails)
{
    if (RunningUnderWine()) {
        GTEST_SKIP() << "Wine does not open COM ports exclusively; this runs on Windows only";
    }
    SerialPort second;
    EXPECT_EQ(second.Open(DevicePort()), SerialOpenError::Busy);
    m_port.Close();
    EXPECT_EQ(second.Open(DevicePort()), SerialOpenError::None) << "closing releases the port";
}

TEST(SerialPortOpenTest, MissingPortsFailAndLeaveThePortClosed)
{
    SerialPort port;
    EXPECT_EQ(port.Open("\\\\.\\COM199"), SerialOpenError::NotFound);
    EXPECT_FALSE(port.IsOpen());
    uint8_t byte = 0;
    EXPECT_FALSE(port.ReadByte(byte));
    EXPECT_EQ(port.Write("x"), 0u);
    port.Close();
    port.Close();
}

TEST(SerialPortOpenTest, AFileIsNotASerialPort)
{
    char directory[MAX_PATH] = {};
    char file[MAX_PATH] = {};
    ASSERT_NE(::GetTempPathA(MAX_PATH, directory), 0u);
    ASSERT_NE(::GetTempFileNameA(directory, "qv", 0, file), 0u);
    SerialPort port;
    EXPECT_EQ(port.Open(file), SerialOpenError::NotASerialPort);
    EXPECT_FALSE(port.IsOpen());
    ::DeleteFileA(file);
}

class StalledPeerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_port.Open(StalledPort()), SerialOpenError::None) << StalledPort();
        ASSERT_TRUE(m_port.Configure(115200));
    }

    SerialPort m_port;
};

TEST_F(StalledPeerTest, WritesComeBackShortAfterTheirTimeout)
{
    serialchecks::WritesToAStalledPeerComeBackShort(m_port);
}

TEST_F(StalledPeerTest, CloseEndsAWriteInFlightAtOnce)
{
    m_port.SetWriteTimeout(30s);
    const std::vector<uint8_t> block(1 << 20, 0x55);  // far more than the line holds
    std::atomic<bool> done{false};
    std::thread writer([&] {
        m_port.Write(block.data(), block.size());
        done = true;
    });
    std::this_thread::sleep_for(300ms);
    const auto start = Clock::now();
    m_port.Close();
    writer.join();
    EXPECT_TRUE(done);
    EXPECT_LT(Clock::now() - start, 10s);
}

}  // namespace
