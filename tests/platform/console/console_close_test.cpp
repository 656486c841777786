// A close of the console window, as the Windows console control handler takes it (this is the routine it
// calls for CTRL_CLOSE_EVENT, run here on a thread of its own as the system does): the run is asked to stop
// at once, and the handler holds the process until the run says its report is out, within its bound.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "platform/console/interrupt_source.h"

namespace {

using namespace std::chrono_literals;

TEST(ConsoleClose, AsksForAStopAndHoldsTheProcessUntilTheReportIsOut)
{
    // as both command-line tools have it: a second Ctrl+C ends the process at once
    ASSERT_TRUE(platform::InstallInterruptHandlers(platform::SecondInterrupt::ExitAtOnce));
    platform::ResetInterrupts();

    // nobody says the run has ended: the handler gives up at its bound and lets the system end the process
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(platform::StopAndAwaitRunEnd(200ms));
    EXPECT_GE(std::chrono::steady_clock::now() - started, 200ms);
    EXPECT_EQ(platform::CurrentInterruptState(), platform::InterruptState::StopRequested);
    // a close after a Ctrl+C is no second interrupt: the process would end before its report (this test with it)
    EXPECT_FALSE(platform::StopAndAwaitRunEnd(10ms));
    EXPECT_EQ(platform::InterruptCount(), 1u);

    // the close waits on its own thread; the main flow stops, writes its report and returns from main
    platform::ResetInterrupts();
    auto handler = std::async(std::launch::async, [] { return platform::StopAndAwaitRunEnd(60s); });
    ASSERT_TRUE(platform::WaitForInterrupt(0, 20s)) << "the close did not ask for a stop";
    EXPECT_EQ(handler.wait_for(100ms), std::future_status::timeout) << "the handler did not wait for the run";
    {
        const platform::RunFinishedOnExit leavingMain;
    }
    ASSERT_EQ(handler.wait_for(20s), std::future_status::ready);
    EXPECT_TRUE(handler.get());

    platform::InstallInterruptHandlers(platform::SecondInterrupt::Count);
    platform::ResetInterrupts();
}

}  // namespace
