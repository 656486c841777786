#pragma once

namespace corlette::cli {

/// Ctrl+C (SIGINT) and SIGTERM alike: the first asks the run to stop at a safe point and write its report; a
/// second one ends the program at once with exit code 130, unless it came within a second of the first (a
/// signal sent to the whole process group, as `timeout` does, arrives twice). Call before any other thread
/// starts: the signals are taken by a thread of their own, so no other thread's system call is cut short.
void InstallInterruptHandler();
bool InterruptRequested();

}  // namespace corlette::cli
