/* The PDF signer: the form, widget annotation and signature dictionary entries of one
 * signature field, and the running PKCS #7 signed-data digest of the file's bytes in the
 * security back end. Text that does not fit the caller's area waits in spill files. Results:
 * 0, 6 while more of a dictionary waits, or -101 to -123. */
#ifndef FMTLIB_PDF_SIGNER_H
#define FMTLIB_PDF_SIGNER_H

#include <stdint.h>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_common.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_disk.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_enc.h"
#include "kel/src/qvextension/exlibs/fmtlib/secfmt/secfmt.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    FMTLIB_PDF_SIG_TEXT_SIZE = 255,
    FMTLIB_PDF_SIG_LINE_SIZE = 128,
    FMTLIB_PDF_SIG_WORK_SIZE = 10240,
    FMTLIB_PDF_SIG_LAST_HALF_SIZE = 60,
    FMTLIB_PDF_SIG_MORE = 6
};

/* Signer status and read flags. */
enum {
    FMTLIB_PDF_SIG_ALLOCATED = 0,
    FMTLIB_PDF_SIG_CREATED = 1,
    FMTLIB_PDF_SIG_FILES_READY = 2,
    FMTLIB_PDF_SIG_PARAM_SET = 3
};
enum { FMTLIB_PDF_SIG_READ_FIELD = 1, FMTLIB_PDF_SIG_READ_ANNOT = 2, FMTLIB_PDF_SIG_READ_SIG = 4 };

/* The visible appearance image of the signature widget. */
typedef struct FMTLIBPdfSigAppea {
    int32_t size;
    const char* filename;
    int16_t rotate;
    uint8_t compression;
    uint8_t BitsPerComponent;
    uint8_t ColorSpace;
    uint8_t ComponentsPerPixel;
    int32_t width;
    int32_t height;
} FMTLIBPdfSigAppea;

/* Signature settings: type 0 none, 1 signature, 2 certification; time stamp 0 none, 1 one;
 * then the widget's page (1-based) and placement in hundredths of a millimetre. */
typedef struct FMTLIBPdfSigParam {
    uint8_t type_of_signature;
    uint8_t type_of_timestamp;
    const FMTLIBCertificate* certificate;
    int32_t Page;
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    const FMTLIBPdfSigAppea* Appea;
} FMTLIBPdfSigParam;

typedef struct FMTLIBPdfSignerParam_t {
    SecFmtCertNO_t pair;
    char issuer[FMTLIB_PDF_SIG_TEXT_SIZE];
    char serial[FMTLIB_PDF_SIG_TEXT_SIZE];
    FMTLIBPdfDiskParam* field_disk;
    FMTLIBPdfDiskParam* annot_disk;
    FMTLIBPdfDiskParam* sig_disk;
    FMTLIBPdfDiskParam* read_disk;
    int32_t context;
    uint8_t type_of_signature;
    uint8_t type_of_timestamp;
    SecFmtCert_t signer;
    int64_t index;
    char date[24];
    uint8_t line[FMTLIB_PDF_SIG_LINE_SIZE];
    uint8_t work[FMTLIB_PDF_SIG_WORK_SIZE];
    uint8_t enc_area[FMTLIB_PDF_SIG_LINE_SIZE];
    uint8_t last_half[FMTLIB_PDF_SIG_LAST_HALF_SIZE];
    int32_t digested;
    int32_t contents_length;
    int32_t first_half_length;
    int32_t fill;
    int32_t byte_range[4];
    uint8_t status;
    uint8_t read_flags;
} FMTLIBPdfSignerParam_t;

/* An object reference: number in the low 32 bits, generation in the high 32 bits. */
typedef uint64_t FMTLIBPdfSigRef;

int FmtLibPdfSigCreate(int kind, FMTLIBPdfSignerParam_t** out, FMTLIBPdfAllocator* allocator);
int FmtLibPdfSigDiskInit(int kind, FMTLIBPdfSignerParam_t* hdl, int number, const char* dir);
int FmtLibPdfSigDestroy(int kind, FMTLIBPdfSignerParam_t* hdl, FMTLIBPdfAllocator* allocator);
int FmtLibPdfSigCancel(int kind, FMTLIBPdfSignerParam_t* hdl);
int FmtLibPdfSigInitParam(int kind, FMTLIBPdfSignerParam_t* hdl);
int FmtLibPdfSigInitInfo(int kind, FMTLIBPdfSignerParam_t* hdl, const FMTLIBPdfSigParam* param,
                         void* context, const FMTLIBTime* time);

int FmtLibPdfSigAddDigest(int kind, FMTLIBPdfSignerParam_t* hdl, const uint8_t* data,
                          int32_t length);
int FmtLibPdfSigReadFieldDic(int kind, FMTLIBPdfSignerParam_t* hdl, const FMTLIBPdfBuffer* area,
                             int32_t* written, FMTLIBPdfEncHdl* enc, FMTLIBPdfSigRef fields,
                             FMTLIBPdfSigRef string_ref);
int FmtLibPdfSigReadAnnotDic(int kind, FMTLIBPdfSignerParam_t* hdl, const FMTLIBPdfBuffer* area,
                             int32_t* written, FMTLIBPdfEncHdl* enc, FMTLIBPdfSigRef page,
                             FMTLIBPdfSigRef value, FMTLIBPdfSigRef appearance,
                             const double rect[4], FMTLIBPdfSigRef string_ref);
int FmtLibPdfSigGetSigDicSize(int kind, FMTLIBPdfSignerParam_t* hdl, int32_t* size,
                              FMTLIBPdfEncHdl* enc, FMTLIBPdfSigRef string_ref);
int FmtLibPdfSigReadSigDic(int kind, FMTLIBPdfSignerParam_t* hdl, const FMTLIBPdfBuffer* area,
                           int32_t* written, FMTLIBPdfEncHdl* enc, const char* tail_path,
                           FMTLIBPdfSigRef string_ref);
int FmtLibPdfSigAddDigestSigDic(int kind, FMTLIBPdfSignerParam_t* hdl, FMTLIBPdfEncHdl* enc,
                                const FMTLIBPdfBuffer* area, int32_t* written,
                                FMTLIBPdfSigRef string_ref, int32_t file_size);
int FmtLibPdfSigReadOnlySigDic(int kind, FMTLIBPdfSignerParam_t* hdl, const FMTLIBPdfBuffer* area,
                               int32_t* written);
/* Not provided: -105 for a valid call. */
int FmtLibPdfSigAddObject(int kind, FMTLIBPdfSignerParam_t* hdl, const FMTLIBPdfBuffer* area);

#ifdef __cplusplus
}
#endif

#endif
