/*
 * Appends bytes to a target fixed by the constructor: a memory area owned by the caller, or a new
 * file owned by this object. The public appends check isUsable first, then branch on fileMode_.
 * written_ advances by what was stored, and in memory mode it is also the offset where the next
 * bytes go. Copying a file reads straight into the area, or goes piece by piece through the byte
 * Write.
 */
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/write_buffer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kvdlib {

namespace {

constexpr std::size_t kCopyPiece = 1024;

// Writes all n bytes, riding out signals; false on any shortfall.
bool writeAll(int fd, const unsigned char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t done = ::write(fd, p, n);
        // EINTR means nothing was transferred, so the same range is tried again. A short write
        // moves on instead: if 600 of 1000 bytes are taken, the next call gets the last 400.
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return false;
        p += done;
        n -= static_cast<std::size_t>(done);
    }
    return true;
}

}  // namespace

WriteBuffer::WriteBuffer(unsigned char* area) : area_(area) {}

WriteBuffer::WriteBuffer(const char* path) : fileMode_(true) {
    if (path == nullptr || path[0] == '\0' || std::strlen(path) > kMaxPath) {
        return;
    }
    // These files are always made new: a leftover (or a planted link) of the name goes first.
    ::unlink(path);
    // O_EXCL makes the open fail if the name has come back since the unlink.
    fd_ = ::open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

WriteBuffer::~WriteBuffer() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool WriteBuffer::isUsable() const { return fileMode_ ? fd_ >= 0 : area_ != nullptr; }

int WriteBuffer::Write(const unsigned char* data, int length) {
    if (data == nullptr || length <= 0 || !isUsable()) {
        return -1;
    }
    if (fileMode_) {
        if (!writeAll(fd_, data, static_cast<std::size_t>(length))) {
            return -1;
        }
    } else {
        // The caller's area must have room for written_ + length bytes.
        std::memcpy(area_ + written_, data, static_cast<std::size_t>(length));
    }
    written_ += length;
    return length;
}

int WriteBuffer::Write(unsigned char byte) { return Write(&byte, 1) == 1 ? 1 : -1; }

long WriteBuffer::Write(const char* path) {
    if (path == nullptr || !isUsable()) {
        return -1;
    }
    const int in = ::open(path, O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        return -1;
    }
    const long result = fileMode_ ? appendFileToFile(in) : appendFileToMemory(in);
    ::close(in);
    return result;
}

long WriteBuffer::appendFileToMemory(int in) {
    struct stat st {};
    if (::fstat(in, &st) != 0 || st.st_size < 0) {
        return -1;
    }
    // The size from fstat caps the copy, so a file growing meanwhile adds nothing beyond it, and
    // one that ends early stops at got == 0. written_ moves only after the loop, so a read error
    // leaves it unchanged.
    long total = 0;
    while (total < st.st_size) {
        const ssize_t got =
            ::read(in, area_ + written_ + total, static_cast<std::size_t>(st.st_size - total));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        if (got == 0) break;
        total += got;
    }
    written_ += total;
    return total;
}

long WriteBuffer::appendFileToFile(int in) {
    unsigned char piece[kCopyPiece];
    long total = 0;
    for (;;) {
        const ssize_t got = ::read(in, piece, sizeof piece);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        if (got == 0) return total;
        // Write advances written_ itself, so total serves only as the result.
        if (Write(piece, static_cast<int>(got)) < 0) return -1;
        total += got;
    }
}

}  // namespace kvdlib
