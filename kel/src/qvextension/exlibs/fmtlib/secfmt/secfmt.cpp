#include "kel/src/qvextension/exlibs/fmtlib/secfmt/secfmt.h"

// The refusing back end: no argument is read, so none is named.
namespace {
constexpr int32_t kRefused = -1;
constexpr int64_t kRefusedSize = -1;
}  // namespace

extern "C" {

int32_t SecFmtInit(void) { return kRefused; }

int32_t SecFmtStartHash(int32_t) { return kRefused; }
int32_t SecFmtProceedHash(int32_t, const void*, int64_t) { return kRefused; }
int32_t SecFmtEndHash(int32_t, void*) { return kRefused; }
int32_t SecFmtGetHashBytes(void) { return kRefused; }

int32_t SecFmtStartEncryption(int32_t, const void*, const void*) { return kRefused; }
int32_t SecFmtProceedEncryption(int32_t, const void*, int64_t, void*) { return kRefused; }
int32_t SecFmtEndEncryption(int32_t, void*) { return kRefused; }
int32_t SecFmtGetEncryptBlockBytes(int32_t) { return kRefused; }

int32_t SecFmtGetCertificateData(const SecFmtCert_t*, void*) { return kRefused; }

int32_t SecFmtGetPKCS7EnvelopedData_FileToFile(const SecFmtCert_t*, int32_t, const char*,
                                               const char*) {
    return kRefused;
}
int32_t SecFmtGetPKCS7EnvelopedData_MemToFile(const SecFmtCert_t*, int32_t, const SecFmtData_t*,
                                              const char*) {
    return kRefused;
}
int64_t SecFmtGetPKCS7EnvelopedDataSize(void) { return kRefusedSize; }

int64_t SecFmtGetPKCS7SignedDataSize(const SecFmtCert_t*, int32_t, int32_t, int32_t, int32_t) {
    return kRefusedSize;
}
int32_t SecFmtStartPKCS7SignedData(const SecFmtCert_t*, int32_t, int32_t) { return kRefused; }
int32_t SecFmtProceedPKCS7SignedData(int32_t, const SecFmtData_t*) { return kRefused; }
int32_t SecFmtSetAuthAttToPKCS7SignedData(int32_t, const SecFmtData_t*) { return kRefused; }
int32_t SecFmtSetUnauthAttToPKCS7SignedData(void) { return kRefused; }
int32_t SecFmtGetDigestInPKCS7SignedData(void) { return kRefused; }
int32_t SecFmtGetEncryptedDigestInPKCS7SignedData(void) { return kRefused; }
int32_t SecFmtEndPKCS7SignedData(int32_t, void*) { return kRefused; }

}  // extern "C"
