#pragma once

namespace larkspan {

/// Why the connection to the device failed, as the session learned it; the window's texts stay as they are
/// and a front end that wants more says this beside them.
enum class LinkFailure {
    None,            ///< the last step with the device went through
    LookupFailed,    ///< the host name did not resolve (or not in time)
    Refused,         ///< nothing listens on that port
    Unreachable,     ///< no route to the device
    TimedOut,        ///< the device did not answer in time (connect, reply or send)
    ClosedByDevice,  ///< the device closed the connection
    Broken,          ///< the connection failed otherwise (reset, send failed)
    Stopped,         ///< the user asked to stop
};

}  // namespace larkspan
