#pragma once

#include <cstdint>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_common.h"
#include "kel/src/qvextension/exlibs/fmtlib/secfmt/secfmt.h"

namespace kvdlib {

class WriteBuffer;

// A caller's certificate list copied into fixed storage, with the back-end reference that
// points into it. Lists longer than kMaxEntries keep their first kMaxEntries; names are cut to
// their fields.
struct KvdCertList {
    static constexpr int kMaxEntries = 100;
    static constexpr int kIssuerBytes = 256;
    static constexpr int kSerialBytes = 100;

    KvdCertList();
    KvdCertList(const KvdCertList&) = delete;
    KvdCertList& operator=(const KvdCertList&) = delete;

    // Type 1 copies the index values; other types the issuer names and serial numbers (an
    // entry missing either gets empty texts and null pointers). A null list has no entries.
    void assign(const FMTLIBCertificate* list, void* context);
    // A reference to entry k alone.
    SecFmtCert_t entry(std::int64_t k);

    SecFmtCert_t ref{};
    SecFmtCertNO_t pairs[kMaxEntries];
    char issuers[kMaxEntries][kIssuerBytes];
    char serials[kMaxEntries][kSerialBytes];
    std::int64_t index[kMaxEntries];
};

constexpr int kMaxCertificateBytes = 8192;

// The DER certificate of a one-certificate reference: its size, and its bytes into out (room
// for kMaxCertificateBytes) when out is given. -104 for a back-end answer of -20, -101 for
// other failures, -103 (with a message on standard output) above kMaxCertificateBytes.
long kvdCertificateData(const SecFmtCert_t& cert, unsigned char* out);

// The certificate bytes through the sink (measured without one).
long kvdEncodeCertificate(const SecFmtCert_t& cert, WriteBuffer* sink);

}  // namespace kvdlib
