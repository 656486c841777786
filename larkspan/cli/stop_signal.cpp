#include "larkspan/cli/stop_signal.h"

#include "platform/console/interrupt_source.h"

namespace larkspan::cli {

void installStopHandler()
{
    platform::InstallInterruptHandlers(platform::SecondInterrupt::ExitAtOnce);
}

bool stopSignalled()
{
    return platform::CurrentInterruptState() != platform::InterruptState::None;
}

}  // namespace larkspan::cli
