#pragma once

namespace corlette::cli {

/// Ctrl+C (SIGINT, and SIGTERM alike): the first asks the run to stop at a safe point; a second ends the
/// program at once with exit code 130.
void InstallInterruptHandler();
bool InterruptRequested();

}  // namespace corlette::cli
