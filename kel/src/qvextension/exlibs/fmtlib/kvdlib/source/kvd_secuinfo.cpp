/*
 * Front end for protecting a file: the security type selects a password or certificate delegate
 * and the matching cipher, digest and lengths. setTypeOfSecurity comes first, because the other
 * calls look up type_. Setting restrictions or credentials then fetches a data key from the
 * delegate into dataKey_, which both the content encryption and the trailer MAC use. Content
 * passes through start, proceed and end, while separate digests for body, icon, OCR text, OCR
 * rectangles and MAC can run side by side. The security record and its label come from the
 * selected delegate.
 */
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_secuinfo.h"

#include <cstring>

#include "Common/MRVSecureWipe.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_common/fmtlib_random.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/source/kvd_digest.h"
#include "kel/src/qvextension/exlibs/fmtlib/secfmt/secfmt.h"

namespace kvdlib {

namespace {

// One row of parameters per security type. macBytes is how much of the enciphered MAC is kept,
// hashBytes is the length getTreeHashBytes reports.
struct SecurityType {
    int cipher;
    int digest;
    int macBytes;
    int hashBytes;
    int neededVersion;
};

// Types 1 to 5; type 0 has none of these and needs file version 7.
constexpr SecurityType kTypes[] = {
    {17, 34, 24, 8, 7},   {18, 34, 32, 8, 8},   {18, 34, 32, 8, 8},
    {22, 36, 32, 32, 11}, {22, 36, 32, 32, 11},
};

const SecurityType* typeEntry(int type) {
    // Type numbers start at 1 and rows at 0: type 4 takes kTypes[3], with cipher 22, digest 36, 32
    // MAC bytes and version 11. Types 2 and 3 have equal rows, as have 4 and 5; they differ in the
    // delegate.
    return type >= 1 && type <= 5 ? &kTypes[type - 1] : nullptr;
}

bool isPassword(int type) { return type == 1 || type == 2 || type == 4; }
bool isCertificate(int type) { return type == 3 || type == 5; }

// What a delegate offers in one variant.
template <typename Delegate>
struct DelegateOps {
    // Both delegates have methods of these same signatures, so one generic lambda can serve either
    // of them.
    int (Delegate::*key)(char*);
    long (Delegate::*bytes)();
    long (Delegate::*data)(char*);
    long (Delegate::*file)(const char*);
    void (Delegate::*label)(char*);
};

// The rows belong to types 1, 2 and 4 in this order, and those of kCertificate to types 3 and 5;
// delegated() picks them by fixed index.
constexpr DelegateOps<KvdPswd> kPassword[] = {
    {&KvdPswd::getDataKey64, &KvdPswd::getSecurityDataBytes64, &KvdPswd::getSecurityData64,
     &KvdPswd::getSecurityData64ToFile, &KvdPswd::getSecurityLabel64},
    {&KvdPswd::getDataKey128, &KvdPswd::getSecurityDataBytes128, &KvdPswd::getSecurityData128,
     &KvdPswd::getSecurityData128ToFile, &KvdPswd::getSecurityLabel128},
    {&KvdPswd::getDataKey256, &KvdPswd::getSecurityDataBytes256, &KvdPswd::getSecurityData256,
     &KvdPswd::getSecurityData256ToFile, &KvdPswd::getSecurityLabel256},
};

constexpr DelegateOps<KvdPkiSecu> kCertificate[] = {
    {&KvdPkiSecu::getDataKey128, &KvdPkiSecu::getSecurityDataBytes, &KvdPkiSecu::getSecurityData128,
     &KvdPkiSecu::getSecurityData128ToFile, &KvdPkiSecu::getSecurityLabel},
    {&KvdPkiSecu::getDataKey256, &KvdPkiSecu::getSecurityDataBytes256,
     &KvdPkiSecu::getSecurityData256, &KvdPkiSecu::getSecurityData256ToFile,
     &KvdPkiSecu::getSecurityLabel256},
};

}  // namespace

int KvdGenerateRandomValue(char* out, int length) {
    if (out == nullptr || length < 0) {
        return -1;
    }
    return FmtLibRandomBytes(out, static_cast<std::size_t>(length));
}

KvdSecuInfo::KvdSecuInfo(KvdAllocator& allocator) : pswd_(allocator), pki_(allocator) {}

KvdSecuInfo::~KvdSecuInfo() { mfp::secureWipe(dataKey_, sizeof dataKey_); }

int KvdSecuInfo::SecurityTypeToEncryptionAlgorithm(int type) {
    const SecurityType* entry = typeEntry(type);
    return entry != nullptr ? entry->cipher : -1;
}

int KvdSecuInfo::setTypeOfSecurity(int type) {
    // The type is stored before it is checked. Type 0 thus returns -1 and is still in force
    // afterwards, as the setting for no security.
    type_ = type;
    const SecurityType* entry = typeEntry(type);
    if (entry == nullptr) {
        return -1;
    }
    blockSize_ = SecFmtGetEncryptBlockBytes(entry->cipher);
    return blockSize_ >= 1 ? 0 : -101;
}

// Calls back with the delegate and table row for the current type. The callback must return the
// same type for both delegates; other types skip the call and give none.
template <typename Result, typename Call>
Result KvdSecuInfo::delegated(Result none, Call call) {
    switch (type_) {
        case 1:
            return call(pswd_, kPassword[0]);
        case 2:
            return call(pswd_, kPassword[1]);
        case 4:
            return call(pswd_, kPassword[2]);
        case 3:
            return call(pki_, kCertificate[0]);
        case 5:
            return call(pki_, kCertificate[1]);
        default:
            return none;
    }
}

// A certificate delegate draws a new random key on each call and keeps a copy for its record.
// Restrictions and certificates must therefore be set before startEncryption, or the content would
// be enciphered with a key that the record no longer holds.
int KvdSecuInfo::askDataKey() {
    // The old key goes before the delegate writes a new one.
    mfp::secureWipe(dataKey_, sizeof dataKey_);
    char* key = reinterpret_cast<char*>(dataKey_);
    return delegated(0,
                     [key](auto& delegate, const auto& ops) { return (delegate.*ops.key)(key); });
}

int KvdSecuInfo::setRestriction(int r1, int r2, int r3, int r4) {
    r1_ = r1;
    r2_ = r2;
    r3_ = r3;
    r4_ = r4;
    if (isPassword(type_)) {
        pswd_.setRestriction(r1, r2, r3, r4);
    } else if (isCertificate(type_)) {
        pki_.setRestriction(r1, r2, r3, r4);
    } else {
        return 0;
    }
    // A delegate's error code is passed on to the caller; a type without a delegate has already
    // returned 0 above.
    const int result = askDataKey();
    return result < 0 ? result : 0;
}

int KvdSecuInfo::setPasswords(const char* open, const char* fullAccess) {
    if (isPassword(type_)) {
        pswd_.setPasswords(open, fullAccess);
        askDataKey();
    }
    return 0;
}

int KvdSecuInfo::setCertificates(const FMTLIBCertificate* openUsers,
                                 const FMTLIBCertificate* fullAccessUsers, void* context) {
    if (isCertificate(type_)) {
        pki_.setCertificates(openUsers, fullAccessUsers, context);
        askDataKey();
    }
    return 0;
}

int KvdSecuInfo::isSecurity() const { return type_ != 0 ? 1 : 0; }

// Rounded up to whole blocks; an empty input still takes one block.
long KvdSecuInfo::getEncryptedBytes(long n) const {
    const long b = blockSize_;
    if (n < 0) {
        return -1;
    }
    // Without a known block size there is nothing to round to.
    if (b <= 0) {
        return n;
    }
    // With blocks of 16, 16 bytes stay 16 and 17 become 17 + 16 - 0 - 1 = 32. For 0 the remainder
    // of -1 is -1 in C++, which gives 0 + 16 + 1 - 1 = 16.
    return n + b - ((n - 1) % b) - 1;
}

int KvdSecuInfo::startEncryption(const char* startVector) {
    if (startVector == nullptr) {
        return -1;
    }
    // The caller supplies 8 bytes, as made by generateInitVector; the rest of the start block
    // stays zero.
    unsigned char block[16] = {};
    std::memcpy(block, startVector, 8);
    cipher_ = SecFmtStartEncryption(SecurityTypeToEncryptionAlgorithm(type_), dataKey_, block);
    enciphered_ = 0;
    // The failure is remembered, so the later proceed and end calls report -101 without touching
    // the library.
    cipherFailed_ = cipher_ < 0 ? 1 : 0;
    return cipher_ < 0 ? -101 : 0;
}

// Null pointers are accepted only for a length of 0. The result is the library's own count, which
// need not equal length, so the caller must advance its output by the result.
long KvdSecuInfo::proceedEncryption(const char* in, long length, char* out) {
    if (length < 0 || ((in == nullptr || out == nullptr) && length > 0)) {
        return -1;
    }
    // The running total decides in endEncryption whether a final block counts.
    enciphered_ += length;
    if (cipherFailed_ != 0) {
        return -101;
    }
    const int32_t n = SecFmtProceedEncryption(cipher_, in, length, out);
    if (n < 0) {
        cipherFailed_ = 1;
        return -101;
    }
    return n;
}

long KvdSecuInfo::endEncryption(char* out) {
    if (out == nullptr) {
        return -1;
    }
    if (cipherFailed_ != 0) {
        return -101;
    }
    // With no cipher running there is nothing to finish, so a second call after a successful end
    // gives 0.
    if (cipher_ < 0) {
        return 0;
    }
    // The library gets the output area even when 0 is returned below, so the area needs room for a
    // final block, and the caller must use just the returned number of bytes.
    const int32_t n = SecFmtEndEncryption(cipher_, out);
    if (n < 0) {
        return -101;
    }
    cipher_ = -1;
    // Whole blocks need no final block.
    return blockSize_ > 0 && enciphered_ % blockSize_ == 0 ? 0 : n;
}

// Each digest has its own handle in digests_, which is what lets several run at once. They share
// the digest algorithm of the current type; a type without a table row fails with -101.
int KvdSecuInfo::startDigest(Digest which) {
    const SecurityType* entry = typeEntry(type_);
    if (entry == nullptr) {
        return -101;
    }
    digests_[which] = SecFmtStartHash(entry->digest);
    return digests_[which] < 0 ? -101 : 0;
}

int KvdSecuInfo::proceedDigest(Digest which, const char* data, long length) {
    return kvdFeedDigest(digests_[which], data, length);
}

int KvdSecuInfo::endDigest(Digest which, char* digest) {
    // Ending a digest that was not started is no error, but it leaves the output untouched.
    if (digests_[which] < 0) {
        return 0;
    }
    // On failure the handle is kept, so after a null buffer the caller can try again with a real
    // one.
    if (digest == nullptr || SecFmtEndHash(digests_[which], digest) < 0) {
        return -101;
    }
    digests_[which] = -1;
    return 0;
}

int KvdSecuInfo::startHash() { return startDigest(kBody); }
int KvdSecuInfo::proceedHash(const char* data, long length) {
    return proceedDigest(kBody, data, length);
}
int KvdSecuInfo::endHash(char* digest) { return endDigest(kBody, digest); }
int KvdSecuInfo::startIconHash() { return startDigest(kIcon); }
int KvdSecuInfo::proceedIconHash(const char* data, long length) {
    return proceedDigest(kIcon, data, length);
}
int KvdSecuInfo::endIconHash(char* digest) { return endDigest(kIcon, digest); }
int KvdSecuInfo::startOcrTextHash() { return startDigest(kOcrText); }
int KvdSecuInfo::proceedOcrTextHash(const char* data, long length) {
    return proceedDigest(kOcrText, data, length);
}
int KvdSecuInfo::endOcrTextHash(char* digest) { return endDigest(kOcrText, digest); }
int KvdSecuInfo::startOcrRectsHash() { return startDigest(kOcrRects); }
int KvdSecuInfo::proceedOcrRectsHash(const char* data, long length) {
    return proceedDigest(kOcrRects, data, length);
}
int KvdSecuInfo::endOcrRectsHash(char* digest) { return endDigest(kOcrRects, digest); }
int KvdSecuInfo::startTrailerMAC() { return startDigest(kMac); }
int KvdSecuInfo::proceedTrailerMAC(const char* data, long length) {
    return proceedDigest(kMac, data, length);
}

int KvdSecuInfo::endTrailerMAC(char* mac) {
    if (digests_[kMac] < 0) {
        return 0;
    }
    if (mac == nullptr) {
        return -101;
    }
    // The area must hold kMacBytes bytes. Clearing it matters because encipherMac reads macBytes
    // bytes: a 20-byte digest under a 24-byte MAC leaves 4 bytes that must have a fixed value.
    std::memset(mac, 0, kMacBytes);
    if (SecFmtEndHash(digests_[kMac], mac) < 0) {
        return -101;
    }
    digests_[kMac] = -1;
    return encipherMac(mac);
}

// The MAC digest is enciphered with the data key over a zero start block; the enciphered
// bytes replace the first getTrailerMacBytes() bytes of the area.
int KvdSecuInfo::encipherMac(char* mac) {
    const SecurityType* entry = typeEntry(type_);
    if (entry == nullptr) {
        return -101;
    }
    const unsigned char zeroBlock[32] = {};
    const int cipher = SecFmtStartEncryption(entry->cipher, dataKey_, zeroBlock);
    if (cipher < 0) {
        return -101;
    }
    // Larger than the MAC, because the cipher may add a final block beyond the input.
    char out[2 * kMacBytes + 32];
    const int32_t n = SecFmtProceedEncryption(cipher, mac, entry->macBytes, out);
    // The cipher is ended even if the step before failed, so its handle is not left open; in that
    // case the output goes to the start of the buffer.
    const int32_t rest = SecFmtEndEncryption(cipher, n >= 0 ? out + n : out);
    // Getting more than macBytes bytes is fine, as the surplus is dropped; fewer would leave part
    // of the MAC unset.
    if (n < 0 || rest < 0 || n + rest < entry->macBytes) {
        return -101;
    }
    std::memcpy(mac, out, static_cast<std::size_t>(entry->macBytes));
    return 0;
}

// Fills the 8 bytes that startEncryption reads as its start vector.
void KvdSecuInfo::generateInitVector(char* out) {
    if (out != nullptr) {
        KvdGenerateRandomValue(out, 8);
    }
}

// For certificate types the size request already makes the envelope in a working file, so the file
// name, certificates and key must be in place. A type without a delegate gives 0.
long KvdSecuInfo::getSecurityDataBytes() {
    return delegated(0L, [](auto& delegate, const auto& ops) { return (delegate.*ops.bytes)(); });
}

long KvdSecuInfo::getSecurityData(char* out) {
    return delegated(0L,
                     [out](auto& delegate, const auto& ops) { return (delegate.*ops.data)(out); });
}

long KvdSecuInfo::getSecurityDataToFile(const char* path) {
    return delegated(
        0L, [path](auto& delegate, const auto& ops) { return (delegate.*ops.file)(path); });
}

void KvdSecuInfo::getSecurityLabel(char* out) {
    delegated(0, [out](auto& delegate, const auto& ops) {
        (delegate.*ops.label)(out);
        // The label methods return nothing, so the lambda returns a dummy value to give
        // delegated() a result type.
        return 0;
    });
}

// Call this after the type is set, since the type decides which delegate receives the pattern. The
// certificate delegate also deletes old working files at this point.
void KvdSecuInfo::setFileName(const char* pattern) {
    if (isCertificate(type_)) {
        pki_.setFileName(pattern);
    } else if (isPassword(type_)) {
        pswd_.setFileName(pattern);
    }
}

int KvdSecuInfo::cleanUp() { return isCertificate(type_) ? pki_.cleanUp() : type_; }

int KvdSecuInfo::getTrailerMacBytes() const {
    const SecurityType* entry = typeEntry(type_);
    return entry != nullptr ? entry->macBytes : 0;
}

int KvdSecuInfo::getNeededVersion() const {
    // Type 0 is answered before the lookup because it has no table row and would otherwise get the
    // -1 of an unknown type.
    if (type_ == 0) {
        return 7;
    }
    const SecurityType* entry = typeEntry(type_);
    return entry != nullptr ? entry->neededVersion : -1;
}

int KvdSecuInfo::getTreeHashBytes() const {
    const SecurityType* entry = typeEntry(type_);
    return entry != nullptr ? entry->hashBytes : 0;
}

int KvdSecuInfo::getBDHashBytes() const { return getTreeHashBytes(); }

}  // namespace kvdlib
