#pragma once

#include <optional>

namespace platform {

/// A worker thread's priority relative to the process's normal one.
enum class ThreadPriority { Lowest, BelowNormal, Normal, AboveNormal, Highest };

/// Sets the calling thread's priority. False when the system refused (a raised priority usually needs
/// privileges outside Windows); the priority is then unchanged.
bool SetCurrentThreadPriority(ThreadPriority priority);

/// The calling thread's priority, when it is one of the steps above.
std::optional<ThreadPriority> CurrentThreadPriority();

}  // namespace platform
