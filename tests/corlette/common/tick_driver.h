#pragma once

#include <chrono>
#include <functional>

namespace corlette {
class CCorletteDlg;
class CorletteEngine;
struct EngineView;
}

namespace corlette::testing {

/// Plays the dialog's timer: calls OnTimer(1) on the calling thread every `period` until `done` holds or
/// `timeout` has passed. Returns whether `done` held.
bool TickUntil(CCorletteDlg& dlg, const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(20),
               std::chrono::milliseconds period = std::chrono::milliseconds(50));

/// Calls OnTimer(1) every `period` for `duration` (for checks that something does NOT happen).
void TickFor(CCorletteDlg& dlg, std::chrono::milliseconds duration,
             std::chrono::milliseconds period = std::chrono::milliseconds(50));

/// Runs the engine's ticks (RunTick) until `done` holds for its view or `timeout` has passed. Returns
/// whether `done` held.
bool TickUntil(CorletteEngine& engine, const std::function<bool(const EngineView&)>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(20));

/// Runs the engine's ticks for `duration` (for checks that something does NOT happen).
void TickFor(CorletteEngine& engine, std::chrono::milliseconds duration);

/// Waits without ticking until `done` holds or `timeout` has passed (checks every 10 ms).
bool WaitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(20));

}  // namespace corlette::testing
