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

/// Says that the run has ended at its safe point and its report is written (and standard output flushed): a
/// close of the console window, which waits for this, may let the system end the process now. Call once,
/// on the way out of main; see RunFinishedOnExit.
void NoteRunFinished();

/// What a close of the console window does (Windows hands it to the handler on a thread of its own; a test
/// calls it on one): asks for a stop as a first Ctrl+C does (never an exit at once, not even after one),
/// then waits until NoteRunFinished, at most `bound`. True when the run finished in time.
bool StopAndAwaitRunEnd(std::chrono::milliseconds bound);

/// Windows ends a process this long after its console window was closed; the handler waits a little less.
constexpr std::chrono::milliseconds kConsoleCloseWait{4500};

/// Notes the run's end when main returns, on every way out.
class RunFinishedOnExit {
public:
    RunFinishedOnExit() = default;
    ~RunFinishedOnExit();
    RunFinishedOnExit(const RunFinishedOnExit&) = delete;
    RunFinishedOnExit& operator=(const RunFinishedOnExit&) = delete;
};

constexpr int kInterruptedExitCode = 130;

}  // namespace platform
