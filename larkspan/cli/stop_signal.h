#pragma once

namespace larkspan::cli {

/// Ctrl+C (or SIGTERM) as a clean stop: the first one sets the stop flag that every device's transfer polls,
/// a second one ends the process at once with 130. Blocking reads are interrupted rather than restarted.
void installStopHandler();

/// True once Ctrl+C was pressed.
bool stopSignalled();

}  // namespace larkspan::cli
