#pragma once

// Checks that hold for every serial backend, whatever sits at the far end of the port. Time bounds are loose on
// purpose: they catch a wait without end, not a slow machine.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/serial/serial_port.h"

namespace serialchecks {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

/// On a silent line a one-byte read returns nothing once the total constant has passed, not much later.
/// `early` is how much sooner a system's timer may end a wait.
inline void SilentOneByteReadsEndAtTheTotalConstant(platform::SerialPort& port,
                                                    std::chrono::milliseconds early = 0ms)
{
    using platform::ReadTimeouts;
    for (const auto& timeouts :
         {ReadTimeouts{10, 0, 10}, ReadTimeouts{40, 0, 40}, ReadTimeouts{1000, 0, 400}}) {
        port.SetReadTimeouts(timeouts);
        const auto start = Clock::now();
        uint8_t byte = 0;
        EXPECT_FALSE(port.ReadByte(byte));
        const auto waited = Clock::now() - start;
        EXPECT_GE(waited, std::chrono::milliseconds(timeouts.totalConstantMs) - early);
        EXPECT_LT(waited, std::chrono::milliseconds(timeouts.totalConstantMs) + 2s);
    }
}

/// The far end never reads: its buffer fills and a write comes back short after its time-out.
inline void WritesToAStalledPeerComeBackShort(platform::SerialPort& port)
{
    port.SetWriteTimeout(200ms);
    const std::vector<uint8_t> block(4096, 0x55);
    size_t total = 0;
    const auto start = Clock::now();
    for (int i = 0; i < 1000; ++i) {
        const size_t n = port.Write(block.data(), block.size());
        total += n;
        if (n < block.size()) {
            break;
        }
    }
    EXPECT_LT(Clock::now() - start, 60s);
    EXPECT_LT(total, 1000u * block.size());
}

/// Close from another thread ends a read that would wait 30 s, and the port is closed for good after it.
inline void CloseEndsAReadInFlight(platform::SerialPort& port)
{
    port.SetReadTimeouts({0, 0, 30000});
    std::atomic<bool> done{false};
    std::thread reader([&] {
        uint8_t byte = 0;
        port.ReadByte(byte);
        done = true;
    });
    std::this_thread::sleep_for(100ms);  // mostly the read is waiting by then; if not, it finds the port closed
    const auto start = Clock::now();
    port.Close();
    reader.join();
    EXPECT_TRUE(done);
    EXPECT_LT(Clock::now() - start, 10s);
    EXPECT_FALSE(port.IsOpen());
    uint8_t byte = 0;
    EXPECT_FALSE(port.ReadByte(byte));
    EXPECT_EQ(port.Write("x"), 0u);
    port.Close();  // idempotent
}

inline void UnsupportedRateIsRefusedAndXonXoffCanBeSwitched(platform::SerialPort& port)
{
    EXPECT_FALSE(port.Configure(12345));
    EXPECT_TRUE(port.Configure(57600));
    EXPECT_TRUE(port.SetXonXoffInput(false));
    EXPECT_TRUE(port.SetXonXoffInput(true));
    EXPECT_TRUE(port.Configure(115200));
}

}  // namespace serialchecks
