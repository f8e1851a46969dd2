/*
 * A byte ring between producers and a consumer, with optional hashing and enciphering on the way
 * in. Bytes arrive through the put calls or straight from a KvdDisk, and getData hands out
 * pointers into the ring itself. count_, readPos_ and writePos_ describe the contents, while
 * total_ keeps adding up across clear and getData. With security active, plain bytes are hashed,
 * enciphered into scratch_ and then stored, so the signature hash sees the enciphered form.
 * initialize must succeed before there is room for anything.
 */
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdbuffer.h"

#include <cstring>

#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_secuinfo.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_siginfo.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdallocator.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvddisk.h"

namespace kvdlib {

namespace {

// Room kept free for what the cipher carries over from earlier input, and for its final block.
constexpr long kCipherSlack = 16;
// Size of the stack buffer that holds plain bytes between the disk and the cipher.
constexpr long kSecurityPiece = 1024;

bool securityActive(const KvdSecuInfo* security) {
    return security != nullptr && security->isSecurity() != 0;
}

}  // namespace

KvdBuffer::~KvdBuffer() { terminate(); }

// Nulls the pointers and the capacity, so it can run again from terminate and the destructor, and
// a released ring accepts no bytes.
void KvdBuffer::release() {
    if (ring_ != nullptr) {
        kvdlib_free(allocator_, ring_);
        ring_ = nullptr;
    }
    if (scratch_ != nullptr) {
        kvdlib_free(allocator_, scratch_);
        scratch_ = nullptr;
    }
    capacity_ = 0;
}

// May be called again: the old memory goes first and total_ restarts at 0. The scratch area is 16
// bytes larger than the ring to leave room for cipher output longer than its input.
int KvdBuffer::initialize(int n) {
    release();
    count_ = readPos_ = writePos_ = total_ = 0;
    if (n < 0) {
        return -1;
    }
    ring_ = static_cast<std::uint8_t*>(kvdlib_alloc(allocator_, static_cast<unsigned long>(n)));
    scratch_ =
        static_cast<std::uint8_t*>(kvdlib_alloc(allocator_, static_cast<unsigned long>(n) + 16));
    if (ring_ == nullptr || scratch_ == nullptr) {
        release();
        return -1;
    }
    capacity_ = n;
    return 0;
}

// Drops the contents but keeps the memory and total_.
void KvdBuffer::clear() { count_ = readPos_ = writePos_ = 0; }

void KvdBuffer::terminate() { release(); }

bool KvdBuffer::signatureActive() const {
    return sigInfo_ != nullptr && sigInfo_->isSignature() != 0;
}

// Takes only what fits and returns that number, so the caller has to offer the rest again later.
long KvdBuffer::store(const void* p, long n, bool hashed) {
    if (p == nullptr || n < 0) {
        return -1;
    }
    const std::int64_t free = capacity_ - count_;
    const long m = n < free ? n : static_cast<long>(free);
    const auto* bytes = static_cast<const std::uint8_t*>(p);
    // Only the m accepted bytes are hashed, so a rest offered again is not hashed twice. Hashing
    // comes before the copy, so a failure leaves the ring as it was.
    if (hashed && m > 0 && signatureActive()) {
        const int fed = sigInfo_->proceedHash(reinterpret_cast<const char*>(bytes), m);
        if (fed < 0) {
            return fed;
        }
    }
    // Splits the copy at the end of the ring. With capacity 8, writePos_ 6 and 4 bytes, two go to
    // 6 and 7, two to 0 and 1, and writePos_ becomes 2.
    const long first = m < capacity_ - writePos_ ? m : static_cast<long>(capacity_ - writePos_);
    std::memcpy(ring_ + writePos_, bytes, static_cast<std::size_t>(first));
    std::memcpy(ring_, bytes + first, static_cast<std::size_t>(m - first));
    count_ += m;
    total_ += m;
    writePos_ = capacity_ != 0 ? (writePos_ + m) % capacity_ : 0;
    return m;
}

long KvdBuffer::putBytes(const void* p, long n) { return store(p, n, true); }

long KvdBuffer::putBytesWithoutHashing(const void* p, long n) { return store(p, n, false); }

// Header variants go to one hash slot only and are not stored.
long KvdBuffer::putBytesToHashSlot(int slot, const void* p, long n) {
    // Without an active signature the arguments go unchecked and n is returned, as if the bytes
    // had been taken.
    if (signatureActive()) {
        if (p == nullptr || n < 0) {
            return -1;
        }
        const int fed = sigInfo_->proceedHashToSlot(slot, static_cast<const char*>(p), n);
        if (fed < 0) {
            return fed;
        }
    }
    return n;
}

// The slot picks the route: -1 stores and hashes, lower values store without hashing, and 0 or
// more feeds that hash slot and stores nothing.
long KvdBuffer::putBytesLocal(const void* p, long n, int slot) {
    if (slot == -1) {
        return putBytes(p, n);
    }
    if (slot < -1) {
        return putBytesWithoutHashing(p, n);
    }
    return putBytesToHashSlot(slot, p, n);
}

long KvdBuffer::readInto(KvdDisk& disk, KvdSecuInfo* mac) {
    // A disk read needs one unbroken stretch, so room is the smaller of the tail and the free
    // space. With capacity 8, writePos_ 6 and count_ 4, it reads 2 bytes, and the other 2 free
    // ones wait for the next call.
    std::int64_t room = capacity_ - writePos_;
    if (capacity_ - count_ < room) {
        room = capacity_ - count_;
    }
    const long got = disk.read(ring_ + writePos_, static_cast<long>(room), -1);
    if (got <= 0) {
        return got;
    }
    const char* bytes = reinterpret_cast<const char*>(ring_ + writePos_);
    // The counters move only after the MAC and the hash have succeeded, so bytes that failed do
    // not become part of the contents.
    if (mac != nullptr && mac->proceedTrailerMAC(bytes, got) < 0) {
        return -101;
    }
    if (signatureActive()) {
        const int fed = sigInfo_->proceedHash(bytes, got);
        if (fed < 0) {
            return fed;
        }
    }
    count_ += got;
    total_ += got;
    writePos_ = (writePos_ + got) % capacity_;
    return got;
}

long KvdBuffer::read(KvdDisk& disk) { return readInto(disk, nullptr); }

long KvdBuffer::readWithMAC(KvdDisk& disk, KvdSecuInfo* security) {
    // Inactive security is turned into null, which makes readInto skip the MAC.
    return readInto(disk, securityActive(security) ? security : nullptr);
}

long KvdBuffer::cipherRoom() const {
    // With 2048 bytes of capacity and 2000 in use, 48 - 16 = 32 plain bytes may be enciphered. The
    // result is never negative.
    const long room = static_cast<long>(capacity_ - count_) - kCipherSlack;
    return room > 0 ? room : 0;
}

// Hashes n plain bytes (n within cipherRoom), enciphers them into the scratch and stores the
// result.
long KvdBuffer::encipherAndStore(const void* p, long n, KvdSecuInfo& security) {
    const char* plain = static_cast<const char*>(p);
    if (security.proceedHash(plain, n) < 0) {
        return -101;
    }
    // The cipher may return more or fewer bytes than n, as it can hold input back or release what
    // it held.
    const long enciphered = security.proceedEncryption(plain, n, reinterpret_cast<char*>(scratch_));
    if (enciphered < 0) {
        return enciphered;
    }
    const long stored = store(scratch_, enciphered, true);
    if (stored < 0) {
        return stored;
    }
    // Reports plain bytes taken, not enciphered bytes stored. A partial store is an error because
    // the cipher has moved on and the lost part cannot be produced again.
    return stored == enciphered ? n : -1;
}

long KvdBuffer::putBytesWithSecurity(const void* p, long n, KvdSecuInfo* security) {
    if (!securityActive(security)) {
        return putBytes(p, n);
    }
    if (p == nullptr || n < 0) {
        return -1;
    }
    // Input beyond the room is left to the caller, who sees it from the smaller return value.
    const long room = cipherRoom();
    return encipherAndStore(p, n < room ? n : room, *security);
}

long KvdBuffer::readWithSecurity(KvdDisk& disk, KvdSecuInfo* security) {
    if (!securityActive(security)) {
        return read(disk);
    }
    char plain[kSecurityPiece];
    long total = 0;
    // Room is worked out anew for each piece, since the enciphered size may differ from the plain
    // one. An error ends the loop with its code, and the pieces stored before it stay in the ring.
    for (long room = cipherRoom(); room > 0; room = cipherRoom()) {
        const long got = disk.read(plain, room < kSecurityPiece ? room : kSecurityPiece, -1);
        if (got < 0) {
            return got;
        }
        if (got == 0) {
            break;
        }
        const long taken = encipherAndStore(plain, got, *security);
        if (taken < 0) {
            return taken;
        }
        total += taken;
    }
    return total;
}

long KvdBuffer::flushWithSecurity(KvdSecuInfo* security) {
    if (!securityActive(security)) {
        return 0;
    }
    // Checked before endEncryption, so on -1 the caller can empty the ring and call again with the
    // final block still to come.
    if (capacity_ - count_ < kCipherSlack) {
        return -1;
    }
    const long last = security->endEncryption(reinterpret_cast<char*>(scratch_));
    if (last <= 0) {
        return last;
    }
    return store(scratch_, last, true);
}

// The pointer leads into the ring and the bytes already count as taken, so they must be used
// before anything else is stored.
long KvdBuffer::getData(void*& out) {
    out = ring_ + readPos_;
    // Wrapped contents take two calls. With capacity 8, readPos_ 6 and count_ 4, the first gives 2
    // bytes from the end and the second gives 2 from the start.
    if (readPos_ + count_ > capacity_) {
        const long n = static_cast<long>(capacity_ - readPos_);
        readPos_ = 0;
        count_ -= n;
        return n;
    }
    const long n = static_cast<long>(count_);
    // The ring is now empty, so both positions return to 0 and the next disk read can use the
    // whole capacity in one stretch.
    count_ = readPos_ = writePos_ = 0;
    return n;
}

}  // namespace kvdlib
