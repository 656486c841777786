#pragma once

#include <chrono>

namespace platform {

/// Ctrl+C and SIGTERM (on Windows: Ctrl+C, Ctrl+Break and closing the console window), counted for the
/// whole process. The first asks the work to stop at a safe point; a second asks for a stop now.
enum class InterruptState {
    None,
    StopRequested,  ///< one interrupt
    StopNow,        ///< two or more
};

enum class SecondInterrupt {
    Count,       ///< the program decides what a second one does
    ExitAtOnce,  ///< the process ends at once with exit code 130
};

/// Installs the handlers; later calls change only what a second interrupt does. False when the system
/// refused them.
bool InstallInterruptHandlers(SecondInterrupt second);

/// Keeps Ctrl+C and SIGTERM away from the calling thread and the threads it starts later, so that their
/// system calls are not cut short; one thread then takes them with TakeInterruptsOnThisThread. Windows
/// delivers them on a thread of its own: there both do nothing.
void KeepInterruptsFromThisThread();
void TakeInterruptsOnThisThread();

/// Counts one interrupt as the handlers do (for a Stop button, or a test); safe inside a signal handler.
void CountInterrupt();

unsigned InterruptCount();
InterruptState CurrentInterruptState();

/// Starts counting afresh, for a new run after a stop.
void ResetInterrupts();

/// Waits until more than `seen` interrupts were counted; false when `timeout` passed first.
bool WaitForInterrupt(unsigned seen, std::chrono::milliseconds timeout);

constexpr int kInterruptedExitCode = 130;

}  // namespace platform
