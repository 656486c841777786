/*
 * Maps a TCP connection setup result to a fixed English phrase; the switch has no default branch,
 * so a value outside the listed ones falls out of it to "unknown result".
 */
#include "platform/tcp_client.h"

namespace platform {

const char* ToString(TcpSetupResult result)
{
    switch (result) {
        case TcpSetupResult::Ok:
            return "connected";
        case TcpSetupResult::LibraryStartFailed:
            return "socket library did not start";
        case TcpSetupResult::SocketFailed:
            return "no socket could be created";
        case TcpSetupResult::ResolveFailed:
            return "host did not resolve";
        case TcpSetupResult::ConnectFailed:
            return "connection failed";
    }
    return "unknown result";
}

}  // namespace platform
