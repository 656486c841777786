#pragma once

#include <chrono>
#include <functional>

namespace corlette {
class CorletteEngine;
struct EngineView;
}

namespace corlette::testing {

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
