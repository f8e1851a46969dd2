/*
 * Keeps a byte store either in a named file or, when initialize gets a null name, in KEL memory
 * storage, behind one read and write interface. Opening first closes whatever was open, so size_
 * and position_ start again from 0. Reads move position_, while writes go to an explicit offset or
 * to the end and leave position_ alone, so the two can be interleaved. size_ is the logical end of
 * the store and bounds each read in both modes.
 */
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvddisk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "kel/src/framework/io/public/kel_memoryoutputstorage.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdkelallocator.h"

namespace kvdlib {

namespace {
constexpr long long kMemoryBlock = 4096;
}

KvdDisk::KvdDisk(KvdAllocator& allocator) : allocator_(allocator) {}

KvdDisk::~KvdDisk() { close(); }

bool KvdDisk::isOpen() const { return memoryMode_ != 0 ? memory_ != nullptr : fd_ >= 0; }

int KvdDisk::initialize(const char* name) {
    if (name == nullptr) {
        memoryMode_ = 1;
        nameRefused_ = false;
        return 0;
    }
    const std::size_t length = std::strlen(name);
    // The limit excludes the terminator, which the copy below adds as length + 1.
    if (length > kMaxName) {
        // Keeping the earlier name would send this store's bytes into another store's file.
        memoryMode_ = 0;
        nameRefused_ = true;
        return -2;
    }
    std::memcpy(name_, name, length + 1);
    memoryMode_ = 0;
    nameRefused_ = false;
    return 0;
}

int KvdDisk::openMemory() {
    // The memory storage is created from a KEL manager, which only a KVD_KELAllocator supplies
    // here.
    auto* kel = dynamic_cast<KVD_KELAllocator*>(&allocator_);
    if (kel == nullptr) {
        return -1;
    }
    memory_ = kel::KEL_MemoryOutputStorage::create(kel->get_kel_manager(), kMemoryBlock);
    if (memory_ == nullptr) {
        return -1;
    }
    reader_ = memory_->create_input();
    if (reader_ == nullptr) {
        // close releases the storage just made; otherwise isOpen would report true with no reader.
        close();
        return -1;
    }
    return 0;
}

// The stores hold page data and security material: owner-only, and never through a link.
int KvdDisk::open() {
    close();
    if (memoryMode_ != 0) {
        return openMemory();
    }
    if (nameRefused_ || name_[0] == '\0') {
        return -1;
    }
    fd_ = ::open(name_, O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        return -1;
    }
    // The mode given to open counts only when the file is created, so an existing file would keep
    // its wider permissions without this call.
    if (::fchmod(fd_, 0600) != 0) {
        close();
        return -1;
    }
    return 0;
}

int KvdDisk::openForRead() {
    close();
    if (memoryMode_ != 0) {
        return openMemory();
    }
    if (nameRefused_ || name_[0] == '\0') {
        return -1;
    }
    fd_ = ::open(name_, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd_ < 0) {
        return -1;
    }
    struct stat info {};
    if (::fstat(fd_, &info) != 0) {
        close();
        return -1;
    }
    // Existing content is kept, so the read limit has to come from the file itself.
    size_ = info.st_size;
    return 0;
}

long KvdDisk::readFile(void* p, long n) {
    auto* bytes = static_cast<unsigned char*>(p);
    long done = 0;
    while (done < n) {
        const ssize_t got = ::pread(fd_, bytes + done, static_cast<std::size_t>(n - done),
                                    static_cast<off_t>(position_ + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return -1;
        }
        if (got == 0) {
            break;
        }
        done += got;
    }
    return done;
}

long KvdDisk::read(void* p, long n, long offset) {
    if (p == nullptr || n < 0 || !isOpen()) {
        return -1;
    }
    if (offset >= 0) {
        position_ = offset;
    }
    const std::int64_t left = size_ - position_;
    // With size 10000 and position 9000, a request for 4096 gives 1000; a position at or past the
    // end gives 0, not an error.
    const long count = left <= 0 ? 0 : (n < left ? n : static_cast<long>(left));
    if (count == 0) {
        return 0;
    }
    long got;
    if (memoryMode_ != 0) {
        // position_ is the authority, so the reader is placed anew before each read.
        if (!reader_->move_from_begin(position_)) {
            return -1;
        }
        got = reader_->read(static_cast<unsigned char*>(p), count);
    } else {
        got = readFile(p, count);
    }
    if (got > 0) {
        position_ += got;
    }
    return got;
}

long KvdDisk::writeFile(const void* p, long n, std::int64_t at) {
    const auto* bytes = static_cast<const unsigned char*>(p);
    long done = 0;
    while (done < n) {
        const ssize_t put = ::pwrite(fd_, bytes + done, static_cast<std::size_t>(n - done),
                                     static_cast<off_t>(at + done));
        if (put < 0 && errno == EINTR) {
            continue;
        }
        // Bytes already stored are reported as a short count, so that write can still advance
        // size_ over them.
        if (put <= 0) {
            return done > 0 ? done : -1;
        }
        done += put;
    }
    return done;
}

long KvdDisk::writeMemory(const void* p, long n, std::int64_t at) {
    const std::int64_t stored = memory_->size();
    // A write at 20000 into 10000 stored bytes goes to the end and skips 10000 first; a gap that
    // can't be skipped whole gives -1.
    if (at > stored) {
        if (!memory_->move_from_end(0) ||
            memory_->skip(static_cast<long>(at - stored)) != static_cast<long>(at - stored)) {
            return -1;
        }
    } else if (!memory_->move_from_begin(at)) {
        return -1;
    }
    return memory_->write(static_cast<const unsigned char*>(p), n);
}

long KvdDisk::write(const void* p, long n, long offset) {
    if (p == nullptr || n < 0 || !isOpen()) {
        return -1;
    }
    if (n == 0) {
        return 0;
    }
    const std::int64_t at = offset < 0 ? size_ : offset;
    const long put = memoryMode_ != 0 ? writeMemory(p, n, at) : writeFile(p, n, at);
    // Overwriting inside the store leaves the size as it was.
    if (put > 0 && at + put > size_) {
        size_ = at + put;
    }
    return put;
}

long KvdDisk::seek(long offset) {
    if (offset < 0 || !isOpen()) {
        return -1;
    }
    position_ = offset;
    return offset;
}

void KvdDisk::rewind() { position_ = 0; }

int KvdDisk::reset() { return open(); }

int KvdDisk::close() {
    int result = 0;
    if (fd_ >= 0) {
        result = ::close(fd_) == 0 ? 0 : -1;
        fd_ = -1;
    }
    // Both kinds of backing are released whatever the mode, since initialize may have changed it
    // while the store was open.
    if (reader_ != nullptr) {
        reader_->destroy();
        reader_ = nullptr;
    }
    if (memory_ != nullptr) {
        memory_->destroy();
        memory_ = nullptr;
    }
    size_ = 0;
    position_ = 0;
    return result;
}

// Closing comes first in either mode; a memory store then has nothing left to unlink.
int KvdDisk::remove() {
    close();
    if (memoryMode_ != 0) {
        return 0;
    }
    if (nameRefused_ || name_[0] == '\0') {
        return -1;
    }
    return ::unlink(name_) == 0 ? 0 : -1;
}

}  // namespace kvdlib
