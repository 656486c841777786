#pragma once

#include "platform/network/tcp_client.h"

struct sockaddr_storage;

namespace platform {

/// Fills `address` with `endpoint` as the socket calls take it; returns the length to pass with it.
int ToSocketAddress(const Endpoint& endpoint, sockaddr_storage& address);

/// The socket family of `endpoint` (AF_INET or AF_INET6).
int SocketFamily(const Endpoint& endpoint);

}  // namespace platform
