/*
 * Keeps a bounded copy of a caller's certificate list and turns single entries of it into encoded
 * certificates. After assign, the internal reference points at this object's own arrays, and entry
 * hands out a one-element view of them. The encoding functions take such a view, ask the back end
 * for the size first and then for the bytes.
 */
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_certlist.h"

#include <cstdio>
#include <cstring>

#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/vrx_der.h"

namespace kvdlib {

namespace {

// Copies at most room - 1 bytes and always adds the terminator, so a longer text is cut; room must
// be at least 1.
void copyCut(char* field, std::size_t room, const char* text) {
    const std::size_t n = strnlen(text, room - 1);
    std::memcpy(field, text, n);
    field[n] = '\0';
}

}  // namespace

KvdCertList::KvdCertList() {
    std::memset(pairs, 0, sizeof pairs);
    std::memset(issuers, 0, sizeof issuers);
    std::memset(serials, 0, sizeof serials);
    std::memset(index, 0, sizeof index);
}

void KvdCertList::assign(const FMTLIBCertificate* list, void* context) {
    ref = SecFmtCert_t{};
    ref.data = context;
    ref.issuerAndSerial = pairs;
    ref.index = index;
    if (list == nullptr) {
        return;
    }
    ref.type = list->type;
    // A negative count becomes 0 and a larger one is cut to kMaxEntries, which keeps the loop
    // inside the arrays.
    ref.count = list->certNum < 0 ? 0 : (list->certNum > kMaxEntries ? kMaxEntries : list->certNum);
    for (std::int64_t k = 0; k < ref.count; ++k) {
        if (list->type == 1) {
            index[k] = list->index != nullptr ? list->index[k] : 0;
            continue;
        }
        const char* issuer =
            list->issuerAndSerial != nullptr ? list->issuerAndSerial[k][0] : nullptr;
        const char* serial =
            list->issuerAndSerial != nullptr ? list->issuerAndSerial[k][1] : nullptr;
        issuers[k][0] = serials[k][0] = '\0';
        // An entry lacking either string keeps two null pointers instead of half a name.
        pairs[k] = SecFmtCertNO_t{nullptr, nullptr};
        if (issuer != nullptr && serial != nullptr) {
            copyCut(issuers[k], kIssuerBytes, issuer);
            copyCut(serials[k], kSerialBytes, serial);
            pairs[k] = SecFmtCertNO_t{issuers[k], serials[k]};
        }
    }
}

// The view points into this object, so it is good only while the object lives and until the next
// assign. The caller must keep k inside the arrays.
SecFmtCert_t KvdCertList::entry(std::int64_t k) {
    SecFmtCert_t one = ref;
    one.count = 1;
    one.issuerAndSerial = &pairs[k];
    one.index = &index[k];
    return one;
}

long kvdCertificateData(const SecFmtCert_t& cert, unsigned char* out) {
    const int32_t size = SecFmtGetCertificateData(&cert, nullptr);
    if (size == -20) return -104;
    if (size <= 0) return -101;
    // This limit protects the fixed array of kvdEncodeCertificate, which is filled without a
    // length argument.
    if (size > kMaxCertificateBytes) {
        std::printf("kvdlib: %d bytes cert is larger than my max %d\n", size, kMaxCertificateBytes);
        return -103;
    }
    // The second call must report the size measured by the first; a difference counts as failure.
    if (out != nullptr && SecFmtGetCertificateData(&cert, out) != size) {
        return -101;
    }
    return size;
}

long kvdEncodeCertificate(const SecFmtCert_t& cert, WriteBuffer* sink) {
    if (sink == nullptr) {
        return kvdCertificateData(cert, nullptr);
    }
    unsigned char bytes[kMaxCertificateBytes];
    const long size = kvdCertificateData(cert, bytes);
    if (size < 0) {
        return size;
    }
    return VrxDer::EncodeBytes(bytes, static_cast<unsigned long>(size), sink);
}

}  // namespace kvdlib
