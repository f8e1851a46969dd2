/* Deflate context over zlib: a checked state machine, the first error of the stream and
 * zlib's memory from the caller's allocator. Functions return 0 or -1 unless stated. */
#ifndef FMTFLATE_H
#define FMTFLATE_H

#include <stddef.h>
#include <stdint.h>
#include <zlib.h>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Context states. */
enum {
    FMTFLATE_STATE_NONE = 0,
    FMTFLATE_STATE_READY = 1,
    FMTFLATE_STATE_STARTED = 2,
    FMTFLATE_STATE_COMPRESSING = 3,
    FMTFLATE_STATE_FINISHED = 4
};

/* Error codes; the first one of a stream sticks until the next start or cancel. */
enum {
    FMTFLATE_ERR_ADD_ARGUMENT = 1,
    FMTFLATE_ERR_STATE = 2,
    FMTFLATE_ERR_INPUT_LEFT = 4,
    FMTFLATE_ERR_COMPRESS = 5,
    FMTFLATE_ERR_INIT = 6,
    FMTFLATE_ERR_DEFLATE = 7,
    FMTFLATE_ERR_END = 8,
    FMTFLATE_ERR_ALLOC = 11
};

/* Input: bytes available and bytes to compress. Output: room, and bytes produced. */
typedef struct FmtFlateData {
    uint8_t* ptr;
    uint64_t size;
    uint64_t len;
} FmtFlateData;

typedef struct FmtFlateKit {
    int32_t kind;
    int32_t state;
    int32_t error;
    FmtFlateData* in;
    FmtFlateData* out;
    z_stream z;
    FMTLIBPdfAllocator alloc;
} FmtFlateKit;

/* Process-wide trace switch: bit 2 (value 4) writes trace lines to standard error. */
extern int fmtflate_dbg;

FmtFlateKit* FmtFlateCreate(int kind, const FMTLIBPdfAllocator* allocator);
int FmtFlateDestroy(FmtFlateKit* kit);
int FmtFlateStart(FmtFlateKit* kit, int level);
int FmtFlateAdd(FmtFlateKit* kit, FmtFlateData* in, FmtFlateData* out, int finish);
int FmtFlateEnd(FmtFlateKit* kit);
int FmtFlateCancel(FmtFlateKit* kit);
int FmtFlateGetError(const FmtFlateKit* kit);

void* FmtFlateCalloc(size_t size, FMTLIBPdfAllocator* allocator);
void FmtFlateFree(void* block, FMTLIBPdfAllocator* allocator);

void* fmtlib_flate_malloc(FMTLIBPdfAllocator* allocator, size_t size);
void* fmtlib_flate_calloc(FMTLIBPdfAllocator* allocator, size_t size);
void fmtlib_flate_free(FMTLIBPdfAllocator* allocator, void* block);

/* Each byte as "%02X " on standard output, 16 a line. */
void FmtFlateDumpBuffer(const uint8_t* bytes, size_t count);

#ifdef __cplusplus
}
#endif

#endif
