// Host connection bytes: frames read back from a pipe and every request served, against a
// module with no callbacks.
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "platform/icahost/ICASocketHost.h"
#include "platform/icahost/ICAWire.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A pipe holds 64 KiB without a reader; larger inputs add nothing here.
    if (size > 60000) return 0;
    int fds[2];
    if (::pipe(fds) != 0) return 0;
    const bool written = size == 0 || ::write(fds[1], data, size) == static_cast<ssize_t>(size);
    ::close(fds[1]);
    platform::icahost::SocketHostSide side;
    bool end = false;
    while (written && !end) {
        auto request = platform::icahost::readWireMessage(fds[0]);
        if (!request) break;
        (void)side.handle(*request, end);
    }
    ::close(fds[0]);
    return 0;
}
