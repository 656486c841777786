// interrupt-probe: a console program that waits for one interrupt through the platform layer's interrupt
// source, as the command-line tools do. It says "waiting" once its handlers are in place, then "interrupted"
// and ends with 130 when one came, or ends with 1 after a minute without one. Run under Wine it shows whether
// a signal to Wine's process reaches a Windows console program as Ctrl+C.
#include <chrono>
#include <cstdio>

#include "platform/console/interrupt_source.h"

int main()
{
    if (!platform::InstallInterruptHandlers(platform::SecondInterrupt::Count)) {
        std::fputs("no interrupt handlers\n", stdout);
        return 2;
    }
    std::fputs("waiting\n", stdout);
    std::fflush(stdout);
    if (!platform::WaitForInterrupt(0, std::chrono::seconds(60))) {
        std::fputs("no interrupt\n", stdout);
        return 1;
    }
    std::fputs("interrupted\n", stdout);
    std::fflush(stdout);
    return platform::kInterruptedExitCode;
}
