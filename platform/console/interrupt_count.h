#pragma once

#include <atomic>

#include "platform/console/interrupt_source.h"

// The count of interrupts both backends share; only the platform's own interrupt sources include this.
namespace platform::detail {

/// Lock-free, so that a signal handler may touch it.
extern std::atomic<unsigned> g_interrupts;

void SetSecondInterrupt(SecondInterrupt second);
/// Counts one interrupt; true when it is a second one that must end the process at once.
bool CountOneInterrupt();

}  // namespace platform::detail
