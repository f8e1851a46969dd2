/*
 * Opens a TCP socket bound to the IPv4 or IPv6 loopback address and returns it with the port it
 * listens on, or reports which call failed.
 */
#include "platform/http/LoopbackListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace platform::http {

std::optional<LoopbackListener> listenOnLoopback(std::uint16_t port, bool ipv6,
                                                 const char** failedCall) {
    const int fd = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Shared exit for failures. close() may overwrite errno, so the failed call's value is saved
    // and put back.
    auto fail = [&](const char* call) -> std::optional<LoopbackListener> {
        const int error = errno;
        if (fd >= 0) ::close(fd);
        errno = error;
        if (failedCall != nullptr) *failedCall = call;
        return std::nullopt;
    };
    if (fd < 0) return fail("socket");
    // SO_REUSEADDR lets a fixed port be bound again while old connections to it are still winding
    // down.
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // Large enough for either address family; `length` records how much of it is used.
    sockaddr_storage address{};
    socklen_t length = 0;
    if (ipv6) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&address);
        a->sin6_family = AF_INET6;
        a->sin6_addr = in6addr_loopback;
        a->sin6_port = htons(port);
        length = sizeof *a;
    } else {
        auto* a = reinterpret_cast<sockaddr_in*>(&address);
        a->sin_family = AF_INET;
        a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a->sin_port = htons(port);
        length = sizeof *a;
    }
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) return fail("bind");
    if (::listen(fd, 16) != 0) return fail("listen");
    // Overwrites the requested address with the bound one: for port 0 this is where the system's
    // choice becomes known.
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return fail("getsockname");
    }
    return LoopbackListener{fd, ntohs(ipv6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                                           : reinterpret_cast<sockaddr_in*>(&address)->sin_port)};
}

}  // namespace platform::http
