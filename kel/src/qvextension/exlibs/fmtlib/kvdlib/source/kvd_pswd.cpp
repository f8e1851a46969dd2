/*
 * Builds the fixed-size security record of a password-protected file, in memory or straight into a
 * file. The three variants share one builder and differ in record size, verifier length and a few
 * numbers. Two random words are drawn when the object is made and go into its records, so repeated
 * calls on one object agree with each other. Restrictions must be set before a record is built.
 * Passwords and verifiers live in fixed fields that are wiped on destruction.
 */
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_pswd.h"

#include <cstring>

#include "Common/MRVSecureWipe.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_secuinfo.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvddisk.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/source/kvd_digest.h"

namespace kvdlib {

namespace {

constexpr int kNoKey = -102;
constexpr int kDigestSha1 = 34;
constexpr int kDigestSha256 = 36;

// Fills a field of kPasswordBytes bytes. Longer text is cut to kPasswordBytes - 1 characters so
// the zero byte fits, and null becomes an empty text.
void copyText(char* field, const char* text) {
    const std::size_t n = text != nullptr ? strnlen(text, KvdPswd::kPasswordBytes - 1) : 0;
    if (n > 0) std::memcpy(field, text, n);
    field[n] = '\0';
}

// The array reference admits only labels of exactly 8 bytes, seven characters and the zero byte,
// so a label of another length does not compile.
void copyLabel(char* out, const char (&label)[8]) {
    if (out != nullptr) std::memcpy(out, label, sizeof label);
}

std::uint32_t randomWord() {
    char bytes[4] = {};
    KvdGenerateRandomValue(bytes, sizeof bytes);
    std::uint32_t v = 0;
    // The word takes the host's byte order, which does not matter for random bits; int2fourBytes
    // settles the order in the record.
    std::memcpy(&v, bytes, sizeof v);
    return v;
}

}  // namespace

KvdPswd::KvdPswd(KvdAllocator& allocator) : allocator_(allocator) {
    random1_ = randomWord();
    random2_ = randomWord();
}

KvdPswd::~KvdPswd() { wipeSecrets(); }

void KvdPswd::wipeSecrets() {
    mfp::secureWipe(openPassword_, sizeof openPassword_);
    mfp::secureWipe(fullAccessPassword_, sizeof fullAccessPassword_);
    mfp::secureWipe(verifier1_, sizeof verifier1_);
    mfp::secureWipe(verifier2_, sizeof verifier2_);
}

void KvdPswd::setRestriction(int r1, int r2, int r3, int r4) {
    r1_ = r1;
    r2_ = r2;
    r3_ = r3;
    r4_ = r4;
}

void KvdPswd::setPasswords(const char* open, const char* fullAccess) {
    // Wiping first matters when the new password is shorter: copyText would leave the tail of the
    // old one behind its zero byte.
    mfp::secureWipe(openPassword_, sizeof openPassword_);
    mfp::secureWipe(fullAccessPassword_, sizeof fullAccessPassword_);
    copyText(openPassword_, open);
    copyText(fullAccessPassword_, fullAccess);
}

int KvdPswd::getDataKey64(char* out) { return getDataKey64_inner(out); }
int KvdPswd::getDataKey128(char* out) { return getDataKey128_inner(out); }
int KvdPswd::getDataKey256(char* out) { return getDataKey256_inner(out); }
int KvdPswd::getDataKey64_inner(char* /*out*/) { return kNoKey; }
int KvdPswd::getDataKey128_inner(char* /*out*/) { return kNoKey; }
int KvdPswd::getDataKey256_inner(char* /*out*/) { return kNoKey; }

// Writes the low byte first on every host: 0x01020304 becomes 04 03 02 01. The unsigned cast keeps
// the shifts well defined for negative values, so -1 gives four FF bytes.
void KvdPswd::int2fourBytes(int v, char* out) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((u >> (8 * i)) & 0xFF);
}

// The third and fourth values swap places against their argument order.
void KvdPswd::perm2fourBytes(char* out) const {
    // Bit 0 is set in all cases; a value of 0 adds its own bit. The values 0, 1, 0, 1 give 0x01 |
    // 0x02 | 0x10 = 0x13, written as 13 00 00 00.
    int word = 0x01;
    if (r1_ == 0) word |= 0x02;
    if (r2_ == 0) word |= 0x04;
    if (r4_ == 0) word |= 0x08;
    if (r3_ == 0) word |= 0x10;
    int2fourBytes(word, out);
}

// The layout is 16 bytes of head, two verifiers and a tail of 12 bytes: 16 + 40 + 12 = 68 for
// variants 1 and 2, and 16 + 64 + 12 = 92 for variant 3. The size constants must match these sums,
// and the caller's buffer must hold the returned size.
int KvdPswd::buildRecord(int variant, char* out) const {
    const bool wide = variant == 3;
    const int size = wide ? kRecordBytes256 : kRecordBytes;
    const int verifierBytes = wide ? 32 : 20;
    // Sized for the largest variant and zeroed, then copied out in one step at the end.
    char record[kRecordBytes256] = {};
    int2fourBytes(size, record);
    int2fourBytes(variant, record + 4);
    int2fourBytes(static_cast<int>(random1_), record + 8);
    int2fourBytes(static_cast<int>(random2_), record + 12);
    std::memcpy(record + 16, verifier1_, static_cast<std::size_t>(verifierBytes));
    std::memcpy(record + 16 + verifierBytes, verifier2_, static_cast<std::size_t>(verifierBytes));
    char* tail = record + 16 + 2 * verifierBytes;
    int2fourBytes(variant == 1 ? 1 : (variant == 2 ? 3 : 4), tail);
    perm2fourBytes(tail + 4);
    int2fourBytes(0, tail + 8);
    std::memcpy(out, record, static_cast<std::size_t>(size));
    return size;
}

// Succeeds with the record size or fails with -1; unlike the in-memory calls, a null path is an
// error here and not 0.
long KvdPswd::recordToFile(int variant, const char* path) {
    if (path == nullptr) {
        return -1;
    }
    char record[kRecordBytes256];
    const int size = buildRecord(variant, record);
    KvdDisk disk(allocator_);
    if (disk.initialize(path) != 0 || disk.open() != 0) {
        return -1;
    }
    const long written = disk.write(record, size, -1);
    // The close stands first in the condition, so it runs even after a short write, and a failed
    // close also makes the result -1.
    return disk.close() == 0 && written == size ? size : -1;
}

long KvdPswd::getSecurityData64(char* out) { return out != nullptr ? buildRecord(1, out) : 0; }
long KvdPswd::getSecurityData128(char* out) { return out != nullptr ? buildRecord(2, out) : 0; }
long KvdPswd::getSecurityData256(char* out) { return out != nullptr ? buildRecord(3, out) : 0; }
long KvdPswd::getSecurityData64ToFile(const char* path) { return recordToFile(1, path); }
long KvdPswd::getSecurityData128ToFile(const char* path) { return recordToFile(2, path); }
long KvdPswd::getSecurityData256ToFile(const char* path) { return recordToFile(3, path); }
long KvdPswd::getSecurityDataBytes64() { return kRecordBytes; }
long KvdPswd::getSecurityDataBytes128() { return kRecordBytes; }
long KvdPswd::getSecurityDataBytes256() { return kRecordBytes256; }
void KvdPswd::getSecurityLabel64(char* out) { copyLabel(out, "NQSPswd"); }
void KvdPswd::getSecurityLabel128(char* out) { copyLabel(out, "Pswd128"); }
void KvdPswd::getSecurityLabel256(char* out) { copyLabel(out, "SECU003"); }

void KvdPswd::setFileName(const char* pattern) {
    if (pattern != nullptr) {
        // A pattern that does not fit is cut to kPatternBytes - 1 characters, and null keeps the
        // earlier one.
        const std::size_t n = strnlen(pattern, kPatternBytes - 1);
        std::memcpy(pattern_, pattern, n);
        pattern_[n] = '\0';
    }
}

void KvdPswd::cleanUp() {}

int KvdPswd::SHA1Calc(const char* data, int length, char* digest) {
    return kvdDigest(kDigestSha1, data, length, digest);
}

int KvdPswd::SHA256Calc(const char* data, int length, char* digest) {
    return kvdDigest(kDigestSha256, data, length, digest);
}

}  // namespace kvdlib
