/* Security back end of the document writers: digests, encipherment, certificates and PKCS #7
 * objects. This build carries the refusing back end: every function returns -1 and reads,
 * writes, creates and removes nothing. */
#ifndef SECFMT_H
#define SECFMT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct SecFmtCertNO_t {
    const char* issuer;
    const char* serial;
} SecFmtCertNO_t;

/* type: 1 certificates named by index, 2 by issuer name and serial number. `data` is the
 * writer's caller's own context, passed through unchanged. */
typedef struct SecFmtCert_t {
    uint8_t type;
    int64_t count;
    SecFmtCertNO_t* issuerAndSerial;
    int64_t* index;
    void* data;
} SecFmtCert_t;

typedef struct SecFmtData_t {
    const uint8_t* ptr;
    uint64_t len;
} SecFmtData_t;

int32_t SecFmtInit(void);

int32_t SecFmtStartHash(int32_t digest);
int32_t SecFmtProceedHash(int32_t handle, const void* data, int64_t length);
int32_t SecFmtEndHash(int32_t handle, void* digest);
int32_t SecFmtGetHashBytes(void);

int32_t SecFmtStartEncryption(int32_t cipher, const void* key, const void* start_block);
int32_t SecFmtProceedEncryption(int32_t handle, const void* in, int64_t length, void* out);
int32_t SecFmtEndEncryption(int32_t handle, void* out);
int32_t SecFmtGetEncryptBlockBytes(int32_t cipher);

int32_t SecFmtGetCertificateData(const SecFmtCert_t* cert, void* out);

int32_t SecFmtGetPKCS7EnvelopedData_FileToFile(const SecFmtCert_t* recipients, int32_t cipher,
                                               const char* in_path, const char* out_path);
int32_t SecFmtGetPKCS7EnvelopedData_MemToFile(const SecFmtCert_t* recipients, int32_t cipher,
                                              const SecFmtData_t* data, const char* out_path);
int64_t SecFmtGetPKCS7EnvelopedDataSize(void);

int64_t SecFmtGetPKCS7SignedDataSize(const SecFmtCert_t* signer, int32_t digest, int32_t mode,
                                     int32_t auth_attributes_size, int32_t reserved);
int32_t SecFmtStartPKCS7SignedData(const SecFmtCert_t* signer, int32_t digest, int32_t mode);
int32_t SecFmtProceedPKCS7SignedData(int32_t handle, const SecFmtData_t* data);
int32_t SecFmtSetAuthAttToPKCS7SignedData(int32_t handle, const SecFmtData_t* attributes);
int32_t SecFmtSetUnauthAttToPKCS7SignedData(void);
int32_t SecFmtGetDigestInPKCS7SignedData(void);
int32_t SecFmtGetEncryptedDigestInPKCS7SignedData(void);
int32_t SecFmtEndPKCS7SignedData(int32_t handle, void* out);

#ifdef __cplusplus
}
#endif

#endif
