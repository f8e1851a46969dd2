/*
 * Opens files by path for the low-level descriptor class, either for reading or for writing from
 * scratch. Any descriptor already held is closed first, so a failed open leaves the object closed.
 * Success returns the size when reading and 0 when writing; failure returns -1. The wide overload
 * converts the path and hands it to the narrow one.
 */
#include "kel/src/framework/io/public/kel_posixlowlevelfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "kel/src/framework/base/public/kel_status.h"

namespace kel {

namespace {

// Includes the terminator, so a converted path has at most 4095 bytes.
constexpr size_t kPathBytes = 4096;

}  // namespace

long long KEL_PosixLowLevelFile::open(const char* path, int mode) {
    close();
    long long result = -1;
    // Stays in place for a null path or an unknown mode, where no system call sets errno.
    int error = EINVAL;
    if (path != nullptr && mode == write_mode) {
        const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd >= 0) {
            set_descriptor(fd);
            result = 0;
        } else {
            error = errno;
        }
    } else if (path != nullptr && mode == read_mode) {
        // Status from the open descriptor, so the file checked is the file read.
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (fd < 0) {
            error = errno;
        } else if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
            // The zeroed st is not a directory, so after a failing fstat() this picks errno.
            error = S_ISDIR(st.st_mode) ? EISDIR : errno;
            ::close(fd);
        } else {
            set_descriptor(fd);
            result = st.st_size;
        }
    }
    if (result == -1) {
        io_manager().status(KEL_ERROR_IO_ERROR, "KEL_PosixLowLevelFile::open()", __FILE__,
                            __LINE__);
        // Set last, since the calls in between may change errno.
        errno = error;
    }
    return result;
}

long long KEL_PosixLowLevelFile::open(const wchar_t* path, int mode) {
    close();
    const size_t needed =
        path == nullptr ? static_cast<size_t>(-1) : std::wcstombs(nullptr, path, 0);
    if (needed == static_cast<size_t>(-1) || needed >= kPathBytes) {
        io_manager().status(KEL_ERROR_IO_ERROR, "KEL_PosixLowLevelFile::open()", __FILE__,
                            __LINE__);
        errno = needed == static_cast<size_t>(-1) ? EILSEQ : ENAMETOOLONG;
        return -1;
    }
    auto* narrow = static_cast<char*>(io_manager().callocate(kPathBytes));
    if (narrow == nullptr) {
        errno = ENOMEM;
        return -1;
    }
    // A path of exactly 4095 bytes fills the limit without a terminator, so the last byte must
    // already be zero.
    std::wcstombs(narrow, path, kPathBytes - 1);
    const long long result = open(narrow, mode);
    // Kept across the deallocation, which may overwrite it.
    const int error = errno;
    io_manager().deallocate(narrow);
    errno = error;
    return result;
}

}  // namespace kel
