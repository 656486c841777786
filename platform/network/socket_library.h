#pragma once

namespace platform {

/// Starts the system's socket library once for the process (Winsock 2.2 on Windows, nothing elsewhere); it
/// stays up until the process ends. False when it could not be started.
bool SocketLibraryStarted();

}  // namespace platform
