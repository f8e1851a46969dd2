// A listening TCP socket on the loopback address, for the small HTTP servers of the tests and
// tools (the scripted peer, the device emulator).
#pragma once

#include <cstdint>
#include <optional>

namespace platform::http {

struct LoopbackListener {
    int fd = -1;  // close-on-exec, owned by the caller
    std::uint16_t port = 0;
};

// Listens on 127.0.0.1 (or ::1) at `port` (0: a free one). On failure none, with errno set and
// `failedCall` naming the call that failed ("socket", "bind", "listen", "getsockname").
std::optional<LoopbackListener> listenOnLoopback(std::uint16_t port, bool ipv6,
                                                 const char** failedCall = nullptr);

}  // namespace platform::http
