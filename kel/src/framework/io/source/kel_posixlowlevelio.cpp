/*
 * Wraps the POSIX calls on one descriptor and turns failures into a manager status plus a return
 * value of -1 or false. Calls interrupted by a signal are repeated for reading and writing but not
 * for closing. get() and put() are transfers of one byte through read() and write(), so they share
 * that handling.
 */
#include "kel/src/framework/io/public/kel_posixlowlevelio.h"

#include <unistd.h>

#include <cerrno>

#include "kel/src/framework/base/public/kel_status.h"

namespace kel {

bool KEL_PosixLowLevelIO::close() {
    // A descriptor of -1 means closed, which makes a second close() harmless.
    if (descriptor_ == -1) {
        return true;
    }
    const int result = ::close(descriptor_);
    descriptor_ = -1;
    // After an interrupted close the descriptor is gone on Linux; it must not be closed again.
    if (result != 0 && errno != EINTR) {
        io_manager_.status(KEL_ERROR_IO_ERROR, "KEL_PosixLowLevelIO::close()", __FILE__, __LINE__);
        return false;
    }
    return true;
}

long long KEL_PosixLowLevelIO::position() const {
    // Moving by 0 from the current place only reports the offset; on a pipe or socket it fails.
    const off_t p = ::lseek(descriptor_, 0, SEEK_CUR);
    if (p < 0) {
        io_manager_.status(KEL_ERROR_IO_ERROR, "KEL_PosixLowLevelIO::position()", __FILE__,
                           __LINE__);
        return -1;
    }
    return p;
}

long long KEL_PosixLowLevelIO::seek(long long offset, int whence) {
    if (::lseek(descriptor_, static_cast<off_t>(offset), whence) < 0) {
        io_manager_.status(KEL_ERROR_IO_ERROR, "KEL_PosixLowLevelIO::seek()", __FILE__, __LINE__);
        return -1;
    }
    // Returns the new absolute offset, whatever whence was.
    return position();
}

int KEL_PosixLowLevelIO::get() {
    unsigned char byte = 0;
    const long r = read(&byte, 1);
    // Both the end and an error give -1; only an error records a status.
    return r == 1 ? byte : -1;
}

long KEL_PosixLowLevelIO::read(unsigned char* buffer, long n) {
    ssize_t r;
    do {
        r = ::read(descriptor_, buffer, static_cast<size_t>(n));
    } while (r < 0 && errno == EINTR);
    // Zero is the end of the file and is returned as a normal count.
    if (r < 0) {
        io_manager_.status(KEL_ERROR_IO_ERROR, "KEL_PosixLowLevelIO::read()", __FILE__, __LINE__);
        return -1;
    }
    return static_cast<long>(r);
}

int KEL_PosixLowLevelIO::put(unsigned char byte) { return write(&byte, 1) == 1 ? byte : -1; }

long KEL_PosixLowLevelIO::write(const unsigned char* buffer, long n) {
    long done = 0;
    // The system may take fewer bytes than offered: if 6 of 10 are accepted, the next round offers
    // the remaining 4. With n at 0 no call is made.
    while (done < n) {
        const ssize_t r = ::write(descriptor_, buffer + done, static_cast<size_t>(n - done));
        if (r < 0 && errno == EINTR) {
            continue;
        }
        // A result of 0 also stops the loop, which would otherwise repeat without progress.
        if (r <= 0) {
            if (done == 0) {
                io_manager_.status(KEL_ERROR_IO_ERROR, "KEL_PosixLowLevelIO::write()", __FILE__,
                                   __LINE__);
                return -1;
            }
            break;  // what did reach the file is reported; the rest is the caller's short count
        }
        done += static_cast<long>(r);
    }
    return done;
}

}  // namespace kel
