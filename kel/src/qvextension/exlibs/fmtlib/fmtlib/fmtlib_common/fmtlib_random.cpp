#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_common/fmtlib_random.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>

extern "C" int FmtLibRandomBytes(void* out, size_t length) {
    auto* next = static_cast<std::uint8_t*>(out);
    while (length > 0) {
        // getrandom may stop short on a signal or for a large request.
        const ssize_t n = getrandom(next, length, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        next += n;
        length -= static_cast<size_t>(n);
    }
    return 0;
}
