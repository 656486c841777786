// The probe flood as the line sees it: whole probes only, at the line's pace, never far ahead of it, for both
// line rates of the search.
#include <gtest/gtest.h>

#include <termios.h>

#include <chrono>
#include <string>

#include "corlette/engine/control_ids.h"
#include "corlette/engine/corlette_engine.h"
#include "corlette/transfer/transfer_threads.h"
#include "platform/text/text.h"
#include "sim/common/pseudo_terminal.h"
#include "tests/corlette/common/fake_dialog_controls.h"
#include "tests/corlette/common/tick_driver.h"

namespace corlette {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Everything the line holds at this moment, appended to `received`.
void Drain(sim::PseudoTerminal& pty, std::string& received)
{
    for (std::vector<uint8_t> bytes; !(bytes = pty.ReadSome(0ms, 1 << 16)).empty();) {
        received.append(bytes.begin(), bytes.end());
    }
}

TEST(ProbeFlood, LineCarriesWholeProbesAtItsOwnPace)
{
    struct Case {
        int row;
        uint32_t baudRate;
        speed_t lineSpeed;
    };
    const Case cases[] = {{0, 115200, B115200}, {1, 57600, B57600}};
    constexpr auto kWindow = 2s;
    // How far ahead of the line the writer may run (24 ms), with room for a late read on a busy machine.
    constexpr auto kLeadAllowance = 100ms;

    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        sim::PseudoTerminal pty;
        testing::FakeDialogControls ui;
        testing::MemoryProfile profile;
        profile.WriteInt(u"PrevDevice", c.row);
        profile.WriteString(u"PrevCOM", platform::Utf8ToUtf16(pty.SlavePath()));
        CorletteEngine engine(ui, profile, FirmwareTransfers());
        engine.ServeOnlyPort(pty.SlavePath());
        engine.Start();
        ASSERT_TRUE(testing::TickUntil(engine, [](const EngineView& view) { return view.searching; }, 10s));
        // The line as the other end sees it is set to the row's rate.
        termios line{};
        ASSERT_EQ(::tcgetattr(pty.MasterFd(), &line), 0);
        ASSERT_EQ(::cfgetospeed(&line), c.lineSpeed);

        std::string received;
        const std::vector<uint8_t> first = pty.ReadSome(10s);
        ASSERT_FALSE(first.empty()) << "no probe within 10 s";
        received.assign(first.begin(), first.end());
        Drain(pty, received);
        const auto windowStart = Clock::now();
        const size_t atStart = received.size();
        while (Clock::now() - windowStart < kWindow) {
            const std::vector<uint8_t> bytes = pty.ReadSome(50ms, 1 << 16);
            received.append(bytes.begin(), bytes.end());
        }
        Drain(pty, received);
        const auto windowEnd = Clock::now();
        engine.StopStart();  // Stop: the search ends, and with it the probe
        ASSERT_TRUE(testing::WaitUntil([&] { return engine.View().searchIdle; }));

        // Byte by byte the probe over and over; only the last one may still be on its way.
        const std::string probe = "BoOt\r";
        size_t broken = received.size();
        for (size_t i = 0; i < received.size(); ++i) {
            if (received[i] != probe[i % probe.size()]) {
                broken = i;
                break;
            }
        }
        EXPECT_EQ(broken, received.size()) << "the probes break at byte " << broken;

        const double lineBytesPerSecond = c.baudRate / 10.0;
        const double window = std::chrono::duration<double>(windowEnd - windowStart).count();
        const double allowance = std::chrono::duration<double>(kLeadAllowance).count();
        const auto inWindow = static_cast<double>(received.size() - atStart);
        EXPECT_LE(inWindow, lineBytesPerSecond * (window + allowance)) << "ahead of the line";
        // A writer that hands over too little per step falls far behind; a busy machine only a little.
        EXPECT_GE(inWindow, lineBytesPerSecond * window * 0.1) << "far behind the line";
    }
}

}  // namespace
}  // namespace corlette
