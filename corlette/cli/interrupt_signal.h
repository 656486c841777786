#pragma once

namespace corlette::cli {

/// Ctrl+C (SIGINT) and SIGTERM alike: the first asks the run to stop at a safe point and write its report; a
/// second one ends the program at once with exit code 130, unless it came within a second of the first (a
/// signal sent to the whole process group, as `timeout` does, arrives twice).
void InstallInterruptHandler();
bool InterruptRequested();

}  // namespace corlette::cli
