/* Encryption of the PDF writers: the standard password handler (revisions 2 to 4) and the
 * public-key handler, the file key and the encryption dictionary text, and the per-object
 * encipherment of strings and streams. All hashing and ciphers go through the security back
 * end. Results are 0 or a byte count, 6 while dictionary text is waiting, or -101 to -122. */
#ifndef FMTLIB_PDF_ENC_H
#define FMTLIB_PDF_ENC_H

#include <stdint.h>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_common.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_disk.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    FMTLIB_PDF_ENC_DIC_SIZE = 256,
    FMTLIB_PDF_ENC_PATH_SIZE = 2048,
    FMTLIB_PDF_ENC_PARRAY_SIZE = 32,
    FMTLIB_PDF_ENC_MAX_RECIPIENTS = 100,
    FMTLIB_PDF_ENC_MORE = 6
};

/* Security and encrypt types. */
enum { FMTLIB_PDF_SEC_NONE = 0, FMTLIB_PDF_SEC_PASSWORD = 1, FMTLIB_PDF_SEC_PUBLIC_KEY = 2 };
enum { FMTLIB_PDF_ENC_RC4_40 = 1, FMTLIB_PDF_ENC_RC4_128 = 2, FMTLIB_PDF_ENC_AES_128 = 3 };

/* Handle states. */
enum { FMTLIB_PDF_ENC_CREATED = 1, FMTLIB_PDF_ENC_READY = 2, FMTLIB_PDF_ENC_PREPARED = 3 };

/* A recipient's certificate: 16 bytes for the back end, its data and a 32-bit value passed
 * with it. */
typedef struct FMTLIBPdfSecCert {
    uint8_t opaque[16];
    const void* data;
    const uint32_t* value;
} FMTLIBPdfSecCert;

typedef struct FMTLIBPdfSecRecipient {
    const FMTLIBPdfSecCert* cert;
    const uint8_t* parray; /* 32 bytes, each 0 or 1 */
} FMTLIBPdfSecRecipient;

/* `encrypt` is the security type, `type` the encrypt type. Absent or empty passwords are
 * none. */
typedef struct FMTLIBPdfSecParam {
    uint32_t encrypt;
    uint32_t type;
    int32_t recipient_num;
    const uint8_t* parray;
    const char* passwd_user;
    const char* passwd_owner;
    const FMTLIBPdfSecRecipient* recipients;
} FMTLIBPdfSecParam;

typedef struct FMTLIBPdfVersion {
    uint8_t major;
    uint8_t minor;
} FMTLIBPdfVersion;

typedef struct FMTLIBPdfObjRef {
    int32_t number;
    int32_t generation;
} FMTLIBPdfObjRef;

typedef struct FMTLIBPdfEncHdl {
    int32_t cipher;
    uint32_t dic_length;
    uint32_t dic_position;
    int32_t key_length;
    int32_t P;
    uint8_t R;
    uint8_t V;
    uint8_t state;
    uint8_t iv_pending;
    uint8_t* iv;
    uint8_t* encDicData;
    uint8_t* baseKey;
    char* diskpath;
    uint32_t security_type;
    uint32_t encrypt_type;
    uint32_t data_type;
    FMTLIBPdfDiskParam* disk;
} FMTLIBPdfEncHdl;

int FmtLibPdfEncCreate(int kind, FMTLIBPdfEncHdl** hdl, FMTLIBPdfAllocator* allocator);
int FmtLibPdfEncDiskInit(int kind, FMTLIBPdfEncHdl* hdl, int instance, const char* dir);
int FmtLibPdfEncDestroy(int kind, FMTLIBPdfEncHdl* hdl, FMTLIBPdfAllocator* allocator);
int FmtLibPdfEncCancel(int kind, FMTLIBPdfEncHdl* hdl);

/* A new 16-byte file identifier: an MD5 digest of bytes from the system's random source. */
int FmtLibPdfEncSetFileId(int kind, uint8_t* identifier);

/* The identifier may be null; `context` goes to the back end unchanged. */
int FmtLibPdfEncInitInfo(int kind, FMTLIBPdfEncHdl* hdl, const FMTLIBPdfSecParam* sec_param,
                         const FMTLIBPdfVersion* version, const uint8_t* identifier, void* context);

/* Copies the next part of the dictionary text; *count is the part's length. */
int FmtLibPdfEncReadDic(int kind, FMTLIBPdfEncHdl* hdl, const FMTLIBPdfBuffer* buf,
                        uint32_t* count);

/* data_type: 1 string (output escaped), 2 or 3 stream data. */
int FmtLibPdfEncEncryptStart(int kind, FMTLIBPdfEncHdl* hdl, const FMTLIBPdfObjRef* obj,
                             uint32_t data_type);
int FmtLibPdfEncEncryptProceed(int kind, FMTLIBPdfEncHdl* hdl, const FMTLIBPdfBuffer* buf,
                               const uint8_t* data, int32_t length);
int FmtLibPdfEncEncryptEnd(int kind, FMTLIBPdfEncHdl* hdl, const FMTLIBPdfBuffer* buf);

#ifdef __cplusplus
}
#endif

#endif
