/*
 * Releases descriptors, streams, pipes and temporary files on Close, then marks the holder empty
 * with -1 or null so that a second Close does nothing. Each Open closes first, so a failed one
 * leaves the holder empty.
 */
#include "Listernak/Common/MacUtilities/POSIXHolders.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace MacUtilities {

void AutoFD::Close() {
    if (fd_ != -1) close(fd_);
    fd_ = -1;
}

bool AutoTempFile::Open(const char* pathTemplate) {
    Close();
    if (pathTemplate == nullptr) return false;
    // The copy includes the terminator, because mkostemp needs a writable C string and puts the
    // final name into it.
    path_.assign(pathTemplate, pathTemplate + std::strlen(pathTemplate) + 1);
    fd_ = mkostemp(path_.data(), O_CLOEXEC);
    if (fd_ < 0) {
        fd_ = -1;
        return false;
    }
    removeOnClose_ = true;
    return true;
}

void AutoTempFile::Close() {
    AutoFD::Close();
    if (removeOnClose_) unlink(path_.data());
    // The path itself stays, so without this a second Close would unlink that name again.
    removeOnClose_ = false;
}

bool AutoFILE::Open(const char* path, const char* mode) {
    Close();
    if (path == nullptr || mode == nullptr) return false;
    stream_ = std::fopen(path, mode);
    return stream_ != nullptr;
}

void AutoFILE::Close() {
    if (stream_ != nullptr) std::fclose(stream_);
    stream_ = nullptr;
}

bool AutoPipe::Open() {
    Close();
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    read_ = fds[0];
    write_ = fds[1];
    return true;
}

void AutoPipe::Close() {
    if (read_ != -1) close(read_);
    if (write_ != -1) close(write_);
    read_ = write_ = -1;
}

}  // namespace MacUtilities
