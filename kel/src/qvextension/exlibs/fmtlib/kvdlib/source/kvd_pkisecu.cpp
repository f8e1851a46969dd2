/*
 * Makes random data keys and writes the DER security record of a file protected by certificates.
 * The key handed to the caller stays in dataKey_ and later goes into a plain record, which the
 * PKCS#7 library seals for the open users; the sealed bytes are then embedded in the outer record.
 * Plain and sealed data pass through two working files named from pattern_. The encoders share one
 * convention: a null sink measures, a real sink writes, and a negative result is an error. File
 * name, certificates, restrictions and key must be set before a size or record is asked for.
 */
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_pkisecu.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "Common/MRVSecureWipe.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_secuinfo.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/vrx_der.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/write_buffer.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/source/kvd_digest.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/source/kvd_encode.h"

namespace kvdlib {

namespace {

constexpr int kDigestSha1 = 33;
constexpr int kEnvelopeCipher = 21;
// The two numbers are filled into the file name pattern, so they must differ or both working files
// would get one name.
constexpr int kPlainFile = 9;
constexpr int kEnvelopedFile = 8;
constexpr int kNameBytes = KvdPkiSecu::kPatternBytes + 16;
// This OID marks PKCS#7 enveloped data. The two AES-CBC OIDs below name the cipher that goes with
// the data key, not the one that seals the envelope.
constexpr const char* kEnvelopedDataOid = "1.2.840.113549.1.7.3";
constexpr const char* kAes128Oid = "2.16.840.1.101.3.4.1.2";
constexpr const char* kAes256Oid = "2.16.840.1.101.3.4.1.42";
// The fixed head of the key generator's digest input.
constexpr unsigned char kSeedHead[8] = {0x4B, 0x56, 0x44, 0x6B, 0x65, 0x79, 0x30, 0x31};

int keyBytes(KvdPkiSecu::SecuType width) { return width == KvdPkiSecu::kWidth256 ? 32 : 16; }

// Size of a file with content, else 0.
long contentSize(const char* path) {
    // A missing file, a directory and an empty file all give 0, so callers test for a size above
    // 0.
    struct stat st {};
    return ::stat(path, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<long>(st.st_size) : 0;
}

// True for n = 0 as well, which is why createRandom tests count > 0 before it repeats its loop.
bool allZero(const unsigned char* p, int n) {
    for (int i = 0; i < n; ++i) {
        if (p[i] != 0) return false;
    }
    return true;
}

}  // namespace

KvdPkiSecu::KvdPkiSecu(KvdAllocator& /*allocator*/) {
    openUsers_.assign(nullptr, nullptr);
    fullAccessUsers_.assign(nullptr, nullptr);
}

KvdPkiSecu::~KvdPkiSecu() { mfp::secureWipe(dataKey_, sizeof dataKey_); }

void KvdPkiSecu::setRestriction(int r1, int r2, int r3, int r4) {
    r1_ = r1;
    r2_ = r2;
    r3_ = r3;
    r4_ = r4;
}

void KvdPkiSecu::setCertificates(const FMTLIBCertificate* openUsers,
                                 const FMTLIBCertificate* fullAccessUsers, void* context) {
    openUsers_.assign(openUsers, context);
    fullAccessUsers_.assign(fullAccessUsers, context);
}

// Builds the output from SHA-1 digests, 20 bytes a round, so a 32-byte key takes one full round
// and 12 bytes of a second. A result of nothing but zero bytes is thrown away and made again. On
// -101 the output may already hold the bytes of earlier rounds.
int KvdPkiSecu::createRandom(unsigned char* out, int count) {
    if (out == nullptr || count < 0) {
        return -1;
    }
    unsigned char input[28];
    char digest[64] = {};
    // Both guards stand before the buffers are filled, so the early return on failure is covered
    // too.
    const mfp::WipeOnExit wipeInput(input);
    const mfp::WipeOnExit wipeDigest(digest);
    std::memcpy(input, kSeedHead, sizeof kSeedHead);
    do {
        for (int done = 0; done < count;) {
            // The digest input is 28 bytes: an 8-byte head and 20 bytes drawn afresh in each
            // round.
            if (KvdGenerateRandomValue(reinterpret_cast<char*>(input) + 8, 20) != 0 ||
                kvdDigest(kDigestSha1, reinterpret_cast<const char*>(input), sizeof input,
                          digest) != 0) {
                return -101;
            }
            const int n = count - done < 20 ? count - done : 20;
            std::memcpy(out + done, digest, static_cast<std::size_t>(n));
            // The digest is mixed into the head, so the next round also depends on the rounds
            // before it.
            for (int i = 0; i < 8; ++i) input[i] = static_cast<unsigned char>(input[i] ^ digest[i]);
            done += n;
        }
    } while (count > 0 && allZero(out, count));
    return 0;
}

// Keeps a copy of the key, because EncodeDataEncryptionKey must later write the same bytes the
// caller enciphers with. On failure the caller's buffer is left untouched.
int KvdPkiSecu::newDataKey(char* out, int bytes) {
    if (out == nullptr) {
        return -102;
    }
    // The whole field is cleared, so a 16-byte key does not leave the upper half of an earlier
    // 32-byte key behind.
    mfp::secureWipe(dataKey_, sizeof dataKey_);
    const int result = createRandom(dataKey_, bytes);
    if (result < 0) {
        return result;
    }
    std::memcpy(out, dataKey_, static_cast<std::size_t>(bytes));
    return 0;
}

int KvdPkiSecu::getDataKey128(char* out) { return newDataKey(out, 16); }
int KvdPkiSecu::getDataKey256(char* out) { return newDataKey(out, 32); }

// A null buffer gives 0 and not the size. The sink is told no limit, so the caller must first ask
// getSecurityDataBytes() or getSecurityDataBytes256() and provide that much room.
long KvdPkiSecu::securityDataToMemory(char* out, SecuType width) {
    if (out == nullptr) {
        return 0;
    }
    WriteBuffer sink(reinterpret_cast<unsigned char*>(out));
    return EncodeNQSecurityInfo(&sink, width);
}

long KvdPkiSecu::securityDataToFile(const char* path, SecuType width) {
    if (path == nullptr) {
        return 0;
    }
    // Stays at -1 if the sink cannot be used, so that case also ends in the unlink below.
    long result = -1;
    {
        WriteBuffer sink(path);
        if (sink.isUsable()) result = EncodeNQSecurityInfo(&sink, width);
    }
    // A half-written security file must not be taken for one.
    if (result < 0) ::unlink(path);
    return result;
}

long KvdPkiSecu::getSecurityData128(char* out) { return securityDataToMemory(out, kWidth128); }
long KvdPkiSecu::getSecurityData256(char* out) { return securityDataToMemory(out, kWidth256); }
long KvdPkiSecu::getSecurityData128ToFile(const char* path) {
    return securityDataToFile(path, kWidth128);
}
long KvdPkiSecu::getSecurityData256ToFile(const char* path) {
    return securityDataToFile(path, kWidth256);
}
// Measuring is not free of effects: the envelope's size is known only once it has been made, so
// this call leaves the enveloped working file on disk for the writing call to use up.
long KvdPkiSecu::getSecurityDataBytes() { return EncodeNQSecurityInfo(nullptr, kWidth128); }
long KvdPkiSecu::getSecurityDataBytes256() { return EncodeNQSecurityInfo(nullptr, kWidth256); }

void KvdPkiSecu::getSecurityLabel(char* out) {
    // Seven characters and the zero byte make up the 8 bytes copied, so the caller's field must
    // hold 8.
    if (out != nullptr) std::memcpy(out, "NQSSDES", 8);
}

void KvdPkiSecu::getSecurityLabel256(char* out) {
    if (out != nullptr) std::memcpy(out, "SECU004", 8);
}

void KvdPkiSecu::setFileName(const char* pattern) {
    if (pattern == nullptr) {
        return;
    }
    // A pattern cut to the field would name other files: it is refused whole.
    const std::size_t n = strnlen(pattern, kPatternBytes);
    // The field is emptied first, so a refused pattern does not leave the previous one in force.
    pattern_[0] = '\0';
    if (n < kPatternBytes) {
        std::memcpy(pattern_, pattern, n + 1);
    }
    // Leftovers must go now: GetEnvelopedData takes an enveloped file with content as ready for
    // use and would embed an old one.
    if (clearDataFile() != 0) {
        // The negative count serves as an error mark; GetEnvelopedData tests it and fails with -1,
        // since this method has no result of its own.
        openUsers_.ref.count = -1;
    }
}

bool KvdPkiSecu::dataFileName(int number, char* out) const {
    return kvdFillFilePattern(pattern_, number, out, kNameBytes);
}

int KvdPkiSecu::clearDataFile() {
    char plain[kNameBytes];
    char enveloped[kNameBytes];
    if (!dataFileName(kPlainFile, plain) || !dataFileName(kEnvelopedFile, enveloped)) {
        return -1;
    }
    ::unlink(plain);
    ::unlink(enveloped);
    // The unlink results are not looked at, because a file that never existed is fine. What counts
    // is that no content is left; an empty file is harmless, as GetEnvelopedData makes a new
    // envelope when the size is 0.
    return contentSize(plain) > 0 || contentSize(enveloped) > 0 ? -1 : 0;
}

int KvdPkiSecu::cleanUp() { return clearDataFile(); }

int KvdPkiSecu::SHA1Calc(const char* data, int length, char* digest) {
    return kvdDigest(kDigestSha1, data, length, digest);
}

// Bit 7 is the first bit of the string; the third and fourth values swap places.
unsigned char KvdPkiSecu::permissionByte() const {
    // A value of 0 sets its bit and any other value leaves it clear. The values 0, 1, 0, 1 give
    // 0x80 | 0x10 = 0x90; the low four bits stay 0.
    unsigned char bits = 0;
    if (r1_ == 0) bits |= 0x80;
    if (r2_ == 0) bits |= 0x40;
    if (r4_ == 0) bits |= 0x20;
    if (r3_ == 0) bits |= 0x10;
    return bits;
}

// The outer record is a SEQUENCE of the integer 1, the permission bits and the PKCS#7 content. The
// permissions stand here in the clear and once more inside the envelope, both from
// permissionByte(), so the two agree.
long KvdPkiSecu::EncodeNQSecurityInfo(WriteBuffer* sink, SecuType width) {
    return VrxDer::EncodeConstructed(0x30, sink, [&](WriteBuffer* s) {
        return VrxDer::EncodeParts(
            s, [](WriteBuffer* t) { return VrxDer::EncodeInteger(1, t); },
            [&](WriteBuffer* t) { return EncodePermissionData(t); },
            [&](WriteBuffer* t) { return EncodeSecurityContentInfo(t, width); });
    });
}

long KvdPkiSecu::EncodePermissionData(WriteBuffer* sink) {
    const unsigned char bits = permissionByte();
    return VrxDer::EncodeBitString(1, 0, &bits, sink);
}

long KvdPkiSecu::EncodeSecurityContentInfo(WriteBuffer* sink, SecuType width) {
    return VrxDer::EncodeConstructed(0x30, sink, [&](WriteBuffer* s) {
        return VrxDer::EncodeParts(
            s, [](WriteBuffer* t) { return VrxDer::EncodeObjectIdentifier(kEnvelopedDataOid, t); },
            [&](WriteBuffer* t) { return EncodeSecurityContent(t, width); });
    });
}

long KvdPkiSecu::EncodeSecurityContent(WriteBuffer* sink, SecuType width) {
    // 0xA0 is the constructed context tag [0], in which a PKCS#7 ContentInfo carries its content.
    return VrxDer::EncodeConstructed(0xA0, sink,
                                     [&](WriteBuffer* s) { return EncodeEnvelopedData(s, width); });
}

// The stored files carry tag 0x00 here (not an OCTET STRING); readers expect it.
long KvdPkiSecu::EncodeEnvelopedData(WriteBuffer* sink, SecuType width) {
    return VrxDer::EncodeConstructed(0x00, sink,
                                     [&](WriteBuffer* s) { return GetEnvelopedData(s, width); });
}

// Measuring makes the envelope and writing consumes it, so a writing pass must follow a measuring
// one. The enclosing DER headers hold lengths that were measured earlier; they fit only if the
// bytes written come from the same envelope.
long KvdPkiSecu::GetEnvelopedData(WriteBuffer* sink, SecuType width) {
    char plain[kNameBytes];
    char enveloped[kNameBytes];
    if (openUsers_.ref.count < 0 || !dataFileName(kPlainFile, plain) ||
        !dataFileName(kEnvelopedFile, enveloped)) {
        return -1;
    }
    if (sink != nullptr) {
        // Copies the file's content into the sink. The file is deleted afterwards even if that
        // failed, so the next measuring call starts with a new envelope.
        const long appended = sink->Write(enveloped);
        ::unlink(enveloped);
        return appended;
    }
    // An envelope that is already there is reused, so repeated measuring gives one size and does
    // not seal the data again.
    const long made = contentSize(enveloped);
    return made > 0 ? made : makeEnvelopedData(width, plain, enveloped);
}

// The plain security data holds the data key: its file lives only while the back end reads it.
long KvdPkiSecu::makeEnvelopedData(SecuType width, const char* plainPath,
                                   const char* envelopedPath) {
    long plainBytes = -1;
    {
        // The inner scope ends the sink's life before the library opens the same file by its path.
        WriteBuffer plain(plainPath);
        if (plain.isUsable()) plainBytes = EncodeSecurityData(&plain, width);
    }
    // An empty record counts as a failure too: 0 is turned into -1, so callers can rely on a
    // negative error.
    if (plainBytes <= 0) {
        ::unlink(plainPath);
        return plainBytes == 0 ? -1 : plainBytes;
    }
    // The open users alone are recipients of the envelope; the full access users are merely listed
    // inside it. The envelope cipher is the same for both key widths.
    const int32_t made = SecFmtGetPKCS7EnvelopedData_FileToFile(&openUsers_.ref, kEnvelopeCipher,
                                                                plainPath, envelopedPath);
    ::unlink(plainPath);
    if (made < 0) {
        return -101;
    }
    // The size comes from the file itself, since the library's result is used for its sign alone.
    const long size = contentSize(envelopedPath);
    return size > 0 ? size : -101;
}

// This is the content that gets sealed: permissions, both user lists, the data key and its
// algorithm. The key must have been made for the same width beforehand.
long KvdPkiSecu::EncodeSecurityData(WriteBuffer* sink, SecuType width) {
    return VrxDer::EncodeConstructed(0x30, sink, [&](WriteBuffer* s) {
        return VrxDer::EncodeParts(
            s, [&](WriteBuffer* t) { return EncodePermissionData(t); },
            [&](WriteBuffer* t) { return EncodeOpenUsers(t); },
            [&](WriteBuffer* t) { return EncodeFullAccessUsers(t); },
            [&](WriteBuffer* t) { return EncodeDataEncryptionKey(t, width); },
            [&](WriteBuffer* t) { return EncodeDataEncryptionAlgorithm(t, width); });
    });
}

long KvdPkiSecu::EncodeOpenUsers(WriteBuffer* sink) { return EncodeUsers(sink, openUsers_); }

long KvdPkiSecu::EncodeFullAccessUsers(WriteBuffer* sink) {
    return EncodeUsers(sink, fullAccessUsers_);
}

// A SET of user entries; unlike the other constructed values it may be empty (31 00).
long KvdPkiSecu::EncodeUsers(WriteBuffer* sink, KvdCertList& list) {
    // The length precedes the entries in DER, so a first pass adds up their sizes and a second one
    // writes them. Two entries of 100 bytes give the header 31 81 C8 and a result of 3 + 200 =
    // 203.
    long content = 0;
    for (long k = 0; k < list.ref.count; ++k) {
        const long n = EncodeNQUserInfo(nullptr, list, k);
        if (n < 0) return n;
        content += n;
    }
    const long header = VrxDer::EncodeHeader(0x31, static_cast<unsigned long>(content), sink);
    if (header < 0 || sink == nullptr) {
        return header < 0 ? header : header + content;
    }
    long written = 0;
    for (long k = 0; k < list.ref.count; ++k) {
        const long n = EncodeNQUserInfo(sink, list, k);
        if (n < 0) return n;
        written += n;
    }
    // The header already states the measured length, so a different number of bytes written would
    // make the record unreadable.
    return written == content ? header + content : -1;
}

long KvdPkiSecu::EncodeNQUserInfo(WriteBuffer* sink, KvdCertList& list, long entry) {
    const SecFmtCert_t one = list.entry(entry);
    return VrxDer::EncodeConstructed(0x30, sink,
                                     [&](WriteBuffer* s) { return kvdEncodeCertificate(one, s); });
}

long KvdPkiSecu::EncodeDataEncryptionKey(WriteBuffer* sink, SecuType width) {
    // The key goes out as an OCTET STRING: with its 2-byte header it takes 18 bytes for width 128
    // and 34 for width 256.
    return VrxDer::EncodeConstructed(0x04, sink, [&](WriteBuffer* s) {
        return VrxDer::EncodeBytes(dataKey_, static_cast<unsigned long>(keyBytes(width)), s);
    });
}

long KvdPkiSecu::EncodeDataEncryptionAlgorithm(WriteBuffer* sink, SecuType width) {
    const char* oid = width == kWidth256 ? kAes256Oid : kAes128Oid;
    // The SEQUENCE holds the OID alone, with no parameters after it.
    return VrxDer::EncodeConstructed(
        0x30, sink, [&](WriteBuffer* s) { return VrxDer::EncodeObjectIdentifier(oid, s); });
}

}  // namespace kvdlib
