/*
 * Turns path strings into text and moves whole files between disk and memory. Reading by path
 * opens the file and hands the descriptor to the other overload, which loops until read reports
 * the end. Open and read failures leave as exceptions, whereas a failed replacement is logged and
 * answered as a status.
 */
#include "Listernak/DeviceAccess/LstkFileBytes.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "Listernak/Common/MacUtilities/Exceptions.h"
#include "Listernak/Common/MacUtilities/POSIXHolders.h"
#include "Listernak/DeviceAccess/LstkFrame.h"
#include "platform/cf/CFText.h"

namespace Lstk {

std::optional<std::string> PathText(CFStringRef path, const char* badPathLine, int logCode) {
    std::optional<std::string> text = platform::cf::toText(path);
    if (!text) LSTK_LOG(logCode, "%s\n", badPathLine);
    return text;
}

std::vector<std::uint8_t> ReadFileBytes(const std::string& path) {
    MacUtilities::AutoFD file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0) throw MacUtilities::POSIXException(errno);
    return ReadFileBytes(file.Get());
}

std::vector<std::uint8_t> ReadFileBytes(int fd) {
    std::vector<std::uint8_t> bytes;
    std::uint8_t piece[256];
    for (;;) {
        const ssize_t got = ::read(fd, piece, sizeof piece);
        if (got < 0) {
            // An interrupted read delivered nothing, so it is simply retried.
            if (errno == EINTR) continue;
            throw MacUtilities::POSIXException(errno);
        }
        if (got == 0) return bytes;
        bytes.insert(bytes.end(), piece, piece + got);
    }
}

std::uint32_t ReplaceFileBytes(const std::string& path, std::span<const std::uint8_t> bytes,
                               const char* function, int logCode, mfp::FileAccess access) {
    // Cleared first so that the log shows 0, not a stale value, if the write fails without setting
    // errno.
    errno = 0;
    if (mfp::writeFileAtomically(path, bytes, access)) return LSTKERR_NOERR;
    const int error = errno;
    LSTK_LOG(logCode, "%s: write failed. (errno %d)\n", function, error);
    return LSTKERR_FILE_IO;
}

}  // namespace Lstk
