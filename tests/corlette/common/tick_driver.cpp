/*
 * Lets a test drive the engine, either by running its ticks back to back until a condition or a
 * time limit is met, or by only sleeping and looking, for conditions that worker threads bring
 * about.
 */
#include "tests/corlette/common/tick_driver.h"

#include <thread>

#include "corlette/engine/corlette_engine.h"

namespace corlette::testing {

bool TickUntil(CorletteEngine& engine, const std::function<bool(const EngineView&)>& done,
               std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (done(engine.View())) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            // Looks once more, because a worker may have met the condition between the check above
            // and the reading of the clock.
            return done(engine.View());
        }
        engine.RunTick();
    }
}

void TickFor(CorletteEngine& engine, std::chrono::milliseconds duration)
{
    const auto deadline = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < deadline) {
        engine.RunTick();
    }
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return done();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace corlette::testing
