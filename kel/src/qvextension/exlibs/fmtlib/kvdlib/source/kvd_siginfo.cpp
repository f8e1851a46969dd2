/*
 * Carries a document signature from its settings to the finished bytes by handing each step to
 * pki_, with type_ deciding which steps apply. The type comes first, because the certificate, the
 * signing time and the dimensions reach pki_ only while a certificate signature is chosen. After
 * that the order is startDoc, the hash calls, then getSignatureData, or cancelDoc to give up.
 * Without a signature the steps answer 0 and do nothing, so a caller can run one sequence for
 * signed and unsigned documents, while requests for data answer -1.
 */
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_siginfo.h"

#include <cstdio>
#include <cstring>

namespace kvdlib {

// A type other than 1 or 2 is stored as well but leaves the digest algorithm of pki_ as it was.
int KvdSigInfo::setTypeOfSignature(int type) {
    type_ = type;
    if (type == 1) {
        pki_.setDigestAlgorithm(33);
    } else if (type == 2) {
        pki_.setDigestAlgorithm(36);
    }
    return 0;
}

int KvdSigInfo::setCertificate(const FMTLIBCertificate* signer, void* context) {
    if (isCertificateSignature()) {
        pki_.setCertificate(signer, context);
    }
    return 0;
}

int KvdSigInfo::setSignedTime(const FMTLIBTime& time) {
    if (isCertificateSignature()) {
        pki_.setSignedTime(time);
    }
    return 0;
}

int KvdSigInfo::isSignature() const { return type_ != 0 ? 1 : 0; }

// Only type 1 has slots for the candidate file versions; type 2 keeps one.
int KvdSigInfo::setSlotNum(int n) {
    if (type_ != 1) {
        return 0;
    }
    const int result = pki_.setSlotNum(n);
    // Only failures pass through; a positive answer from pki_ becomes 0.
    return result < 0 ? result : 0;
}

int KvdSigInfo::startDoc() {
    if (!isCertificateSignature()) {
        return 0;
    }
    const int result = pki_.startDigest();
    return result < 0 ? result : 0;
}

int KvdSigInfo::cancelDoc() {
    if (isCertificateSignature()) {
        // A finished signed-data object may take up to the size startDigest accepted, more
        // than the image information cache holds.
        char discarded[KvdPkiSig::kMaxSignedData];
        pki_.cancelDigest(discarded);
    }
    return 0;
}

int KvdSigInfo::proceedHash(const char* data, long length) {
    if (!isCertificateSignature()) {
        return 0;
    }
    const int result = pki_.proceedDigest(data, length);
    return result < 0 ? result : 0;
}

int KvdSigInfo::proceedHashToSlot(int slot, const char* data, long length) {
    // Type 2 answers 0 here without hashing anything, so the bytes meant for one slot never enter
    // its digest.
    return type_ == 1 ? pki_.proceedDigestToSlot(slot, data, length) : 0;
}

long KvdSigInfo::getSignatureData(int slot, char* out) {
    return type_ == 1 ? pki_.getPKCS7Signed(slot, out) : -1;
}

int KvdSigInfo::setPosition(int page, int a, int b, int d1, int d2) {
    const int values[5] = {page, a, b, d1, d2};
    // The copy length comes from position_, so the order page, a, b, d1, d2 here and in
    // getPosition has to stay the same.
    std::memcpy(position_, values, sizeof position_);
    if (isCertificateSignature()) {
        pki_.setDimension(d1, d2);
    }
    return 0;
}

int KvdSigInfo::getPosition(int* page, int* a, int* b, int* d1, int* d2) const {
    int* const outs[5] = {page, a, b, d1, d2};
    for (int k = 0; k < 5; ++k) {
        if (outs[k] != nullptr) *outs[k] = position_[k];
    }
    return 0;
}

int KvdSigInfo::getModuleName(char* out) {
    return isCertificateSignature() ? pki_.getModuleName(out) : -1;
}

int KvdSigInfo::getModuleID() { return isCertificateSignature() ? pki_.getModuleID() : -1; }

int KvdSigInfo::getVersionStr(char* out) const {
    static constexpr char kVersion[] = "SC 1.0";
    if (out != nullptr) {
        std::memcpy(out, kVersion, sizeof kVersion);
    }
    // The size counts the closing zero: six characters and the zero give 7. A null out just asks
    // for it.
    return sizeof kVersion;
}

int KvdSigInfo::getNeededVersion() const {
    if (type_ == 0) return 7;
    return type_ == 1 ? 8 : -1;
}

// The size of the image information, or -103 (with a message) when the cache cannot hold it.
long KvdSigInfo::imageInfoSize() {
    // A null target makes pki_ measure only. A negative answer is below the limit and so is
    // returned unchanged.
    const long size = pki_.getDataOnObject(nullptr);
    if (size > kImageInfoBytes) {
        std::printf("kvdlib: %ld bytes DataOnObject exceeded my max %d\n", size, kImageInfoBytes);
        return -103;
    }
    return size;
}

// Offset 0 builds the information afresh in cache_ and later offsets read from that copy, so a
// reader has to start at 0. A null out or a zero length measures and leaves the cache alone.
long KvdSigInfo::getDataOnObject(char* out, int offset, int length) {
    if (!isCertificateSignature()) {
        return -1;
    }
    if (out == nullptr || length == 0) {
        return imageInfoSize();
    }
    if (offset < 0 || length < 0) {
        return -1;
    }
    if (offset == 0) {
        std::memset(cache_, 0, sizeof cache_);
        // Measured before it is written, so the cache never overflows.
        long size = imageInfoSize();
        if (size >= 0) {
            size = pki_.getDataOnObject(reinterpret_cast<char*>(cache_));
        }
        // A failure is stored as the length too, so later offsets fail instead of reading old
        // bytes: after -101, offset 10 gives n = -111 and the answer -1.
        cacheLength_ = size;
        if (size < 0) {
            return size;
        }
    }
    // With 250 bytes cached and a length of 100, offset 200 yields 50 bytes, offset 250 yields 0
    // and offset 300 yields -1.
    std::int64_t n = cacheLength_ - offset;
    if (n > length) n = length;
    if (n <= 0) {
        return n == 0 ? 0 : -1;
    }
    std::memcpy(out, cache_ + offset, static_cast<std::size_t>(n));
    return static_cast<long>(n);
}

}  // namespace kvdlib
