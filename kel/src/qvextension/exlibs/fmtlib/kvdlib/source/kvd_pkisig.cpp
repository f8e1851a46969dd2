/*
 * Signs a stream of data as PKCS#7 SignedData in several slots at once and builds the DER record
 * that describes the signature's image. Certificate, digest code, time and slot count are set
 * first; startDigest then opens the slots, the proceed calls feed them, and getPKCS7Signed closes
 * them one by one. The slots_ array ties these steps together: a value of 0 or more is a running
 * library handle, a negative one means the slot is not running. cancelDigest ends whatever is
 * still open. The image record needs no running slot, just the settings.
 */
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_pkisig.h"

#include <cstdio>
#include <cstring>

#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/vrx_der.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/write_buffer.h"

namespace kvdlib {

namespace {

// These codes come in through setDigestAlgorithm and go on to the signing library unchanged.
// getModuleName and getModuleID know these two and no others.
constexpr int kSha1 = 33;
constexpr int kSha256 = 36;
constexpr int kSignedMode = 2;
// The PKCS#9 signing time attribute.
constexpr const char* kSigningTimeOid = "1.2.840.113549.1.9.5";

// Shift-JIS (code page 932) with the zero byte.
constexpr unsigned char kModuleNameSha1[] = {0x93, 0x64, 0x8E, 0x71, 0x8F, 0xD8, 0x96, 0xBE, 0x8F,
                                             0x91, 0x20, 0x28, 0x53, 0x48, 0x41, 0x31, 0x20, 0x56,
                                             0x35, 0x88, 0xC8, 0x8D, 0x7E, 0x29, 0x00};
constexpr unsigned char kModuleNameSha256[] = {
    0x93, 0x64, 0x8E, 0x71, 0x8F, 0xD8, 0x96, 0xBE, 0x8F, 0x91, 0x20, 0x28, 0x53, 0x48,
    0x41, 0x32, 0x35, 0x36, 0x20, 0x56, 0x38, 0x88, 0xC8, 0x8D, 0x7E, 0x29, 0x00};

// The next four arrays are finished DER values. The second byte of each is the length of what
// follows it, so it must be changed together with the content.
constexpr unsigned char kSignRemark[] = {0x04, 0x00};
constexpr unsigned char kStampInfo[] = {0xA0, 0x02, 0x04, 0x00};
constexpr unsigned char kStampColor[] = {0x30, 0x09, 0x02, 0x01, 0x00, 0x02,
                                         0x01, 0x00, 0x02, 0x01, 0x00};
constexpr unsigned char kLogoInfo[] = {0x30, 0x03, 0x01, 0x01, 0x00};

// The length is taken from the array type, so it follows the table when bytes are added or
// removed.
template <std::size_t N>
long fixedBytes(const unsigned char (&bytes)[N], WriteBuffer* sink) {
    return VrxDer::EncodeBytes(bytes, N, sink);
}

}  // namespace

KvdPkiSig::KvdPkiSig() { signer_.assign(nullptr, nullptr); }

// Type 1 keeps the index values, other types the issuer names and serial numbers.
int KvdPkiSig::setCertificate(const FMTLIBCertificate* signer, void* context) {
    signer_.assign(signer, context);
    return 0;
}

int KvdPkiSig::setDigestAlgorithm(int code) {
    digest_ = code;
    return 0;
}

int KvdPkiSig::setDimension(int d1, int d2) {
    dimension1_ = d1;
    dimension2_ = d2;
    return 0;
}

int KvdPkiSig::setSignedTime(const FMTLIBTime& time) {
    // The time is used twice, in the signed attribute and in the image record, so both show the
    // same moment as long as it is not set again in between.
    time_ = time;
    return 0;
}

bool KvdPkiSig::digestStarted() const {
    for (const int slot : slots_) {
        if (slot >= 0) return true;
    }
    return false;
}

int KvdPkiSig::setSlotNum(int n) {
    // The count may grow but not shrink: with 2 slots, 1 is refused and 3 is accepted up to
    // kMaxSlots. It is frozen while a slot runs, because an added slot would have missed
    // startDigest and the data fed so far.
    if (n < 1 || n > kMaxSlots || n < slotCount_ || digestStarted()) {
        return -1;
    }
    slotCount_ = n;
    return 0;
}

// The attribute length is passed along, so the size allows for the signing time that
// getPKCS7Signed adds at the end.
long KvdPkiSig::signedDataSize() {
    return SecFmtGetPKCS7SignedDataSize(&signer_.ref, digest_, kSignedMode, kAuthAttributeBytes, 0);
}

// The size is checked before a slot is opened, so a signature that is too large is refused with
// nothing to undo. If a later slot fails to open, the earlier ones keep running until cancelDigest
// is called.
int KvdPkiSig::startDigest() {
    const long size = signedDataSize();
    if (size > kMaxSignedData) {
        std::printf("kvdlib: %ld bytes SignedData is larger than my max %ld\n", size,
                    kMaxSignedData);
        return -103;
    }
    // The library's -20 gets a code of its own, so callers can tell it from the general failure
    // -101.
    if (size == -20) return -104;
    if (size < 0) return -101;
    for (int k = 0; k < slotCount_; ++k) {
        slots_[k] = SecFmtStartPKCS7SignedData(&signer_.ref, digest_, kSignedMode);
        if (slots_[k] < 0) {
            return -101;
        }
    }
    return 0;
}

// Feeds the same block to all slots. The loop stops at the first failure, so the slots before it
// have the block and those after it do not; the set should then be cancelled and not continued.
int KvdPkiSig::proceedDigest(const char* data, long length) {
    if (data == nullptr || length < 0) {
        return -1;
    }
    const SecFmtData_t block{reinterpret_cast<const uint8_t*>(data), static_cast<uint64_t>(length)};
    for (int k = 0; k < slotCount_; ++k) {
        if (SecFmtProceedPKCS7SignedData(slots_[k], &block) < 0) {
            return -101;
        }
    }
    return 0;
}

// Feeds a single slot, which lets the slots sign different data, for instance after a common
// beginning.
int KvdPkiSig::proceedDigestToSlot(int slot, const char* data, long length) {
    if (slot < 0 || slot >= slotCount_ || data == nullptr || length < 0) {
        return -1;
    }
    const SecFmtData_t block{reinterpret_cast<const uint8_t*>(data), static_cast<uint64_t>(length)};
    return SecFmtProceedPKCS7SignedData(slots_[slot], &block) < 0 ? -101 : 0;
}

int KvdPkiSig::cancelDigest(char* area) {
    for (int k = 0; k < slotCount_; ++k) {
        if (slots_[k] >= 0) {
            // Ending is the same library call that produces a signature in getPKCS7Signed, so area
            // is handed over as its output place. The result does not matter here.
            SecFmtEndPKCS7SignedData(slots_[k], area);
            slots_[k] = -1;
        }
    }
    return 0;
}

// With a null buffer it returns the size to reserve and ignores the slot number. Otherwise it adds
// the signing time and finishes the slot; the slot must be running.
long KvdPkiSig::getPKCS7Signed(int slot, char* out) {
    if (out == nullptr) {
        const long size = signedDataSize();
        if (size == -20) return -104;
        return size < 1 ? -101 : size;
    }
    if (slot < 0 || slot >= slotCount_ || slots_[slot] < 0) {
        return -1;
    }
    unsigned char attribute[kAuthAttributeBytes];
    WriteBuffer sink(attribute);
    // The measuring pass comes first because the local buffer has exactly kAuthAttributeBytes
    // bytes; a longer attribute is refused before it could be written past the end.
    if (EncodeAuthenticatedAttribute(nullptr) != kAuthAttributeBytes ||
        EncodeAuthenticatedAttribute(&sink) != kAuthAttributeBytes) {
        return -1;
    }
    const SecFmtData_t attributes{attribute, kAuthAttributeBytes};
    if (SecFmtSetAuthAttToPKCS7SignedData(slots_[slot], &attributes) < 0) {
        return -101;
    }
    const int32_t n = SecFmtEndPKCS7SignedData(slots_[slot], out);
    // The handle is given up even if ending failed, so a second call returns -1 and cancelDigest
    // passes over the slot.
    slots_[slot] = -1;
    if (n == -21) return -105;
    if (n == -20) return -104;
    return n < 0 ? -101 : n;
}

int KvdPkiSig::getModuleName(char* out) {
    const unsigned char* name = nullptr;
    int size = 0;
    if (digest_ == kSha1) {
        name = kModuleNameSha1;
        size = sizeof kModuleNameSha1;
    } else if (digest_ == kSha256) {
        name = kModuleNameSha256;
        size = sizeof kModuleNameSha256;
    }
    // The size is returned with or without a buffer, so a caller can ask for it first. It includes
    // the zero byte; an unknown digest code gives 0 and writes nothing.
    if (out != nullptr && name != nullptr) {
        std::memcpy(out, name, static_cast<std::size_t>(size));
    }
    return size;
}

int KvdPkiSig::getModuleID() { return digest_ == kSha1 ? 102 : (digest_ == kSha256 ? 105 : -1); }

long KvdPkiSig::getDataOnObject(char* out) {
    // A null buffer measures the record; call it that way first to learn how much room the second
    // call needs.
    if (out == nullptr) {
        return EncodeNQSigImageInfo(nullptr);
    }
    WriteBuffer sink(reinterpret_cast<unsigned char*>(out));
    return EncodeNQSigImageInfo(&sink);
}

// A SEQUENCE of the OID and a SET with the time. With a 13-character time it takes 2 + 11 + 2 + 15
// = 30 bytes.
long KvdPkiSig::EncodeAuthenticatedAttribute(WriteBuffer* sink) {
    return VrxDer::EncodeConstructed(0x30, sink, [&](WriteBuffer* s) {
        return VrxDer::EncodeParts(
            s, [](WriteBuffer* t) { return VrxDer::EncodeObjectIdentifier(kSigningTimeOid, t); },
            [&](WriteBuffer* t) { return EncodeTimeAttribute(t); });
    });
}

long KvdPkiSig::EncodeTimeAttribute(WriteBuffer* sink) {
    return VrxDer::EncodeConstructed(0x31, sink,
                                     [&](WriteBuffer* s) { return EncodeSignedTime(s); });
}

// The record's year counts from 1900; only its last two digits are written.
long KvdPkiSig::EncodeSignedTime(WriteBuffer* sink) {
    return VrxDer::EncodeUTCTime(time_.tm_year, time_.tm_mon, time_.tm_mday, time_.tm_hour,
                                 time_.tm_min, time_.tm_sec, sink);
}

long KvdPkiSig::EncodeSignerCert(WriteBuffer* sink) {
    return kvdEncodeCertificate(signer_.ref, sink);
}

long KvdPkiSig::EncodeSignRemark(WriteBuffer* sink) { return fixedBytes(kSignRemark, sink); }
long KvdPkiSig::EncodeStampInfo(WriteBuffer* sink) { return fixedBytes(kStampInfo, sink); }
long KvdPkiSig::EncodeStampColor(WriteBuffer* sink) { return fixedBytes(kStampColor, sink); }
long KvdPkiSig::EncodeLogoInfo(WriteBuffer* sink) { return fixedBytes(kLogoInfo, sink); }

// The order of the parts is the format: readers find them by position, so a new part cannot simply
// be put in between.
long KvdPkiSig::EncodeNQSigImageInfo(WriteBuffer* sink) {
    return VrxDer::EncodeConstructed(0x30, sink, [&](WriteBuffer* s) {
        return VrxDer::EncodeParts(
            s, [](WriteBuffer* t) { return VrxDer::EncodeInteger(1, t); },
            [&](WriteBuffer* t) { return EncodeSignerCert(t); },
            [&](WriteBuffer* t) { return EncodeSignedTime(t); },
            [&](WriteBuffer* t) { return EncodeSignRemark(t); },
            [&](WriteBuffer* t) { return EncodeStampInfo(t); },
            [&](WriteBuffer* t) { return EncodeStampColor(t); },
            [&](WriteBuffer* t) { return EncodeLogoInfo(t); },
            [&](WriteBuffer* t) {
                // The second dimension is written before the first. Both should be 0 or more,
                // since the cast turns a negative value into a huge one.
                return VrxDer::EncodeInteger(static_cast<unsigned long>(dimension2_), t);
            },
            [&](WriteBuffer* t) {
                return VrxDer::EncodeInteger(static_cast<unsigned long>(dimension1_), t);
            });
    });
}

}  // namespace kvdlib
