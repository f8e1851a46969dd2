/* Flate compression of PDF streams: data is staged in 10240-byte pieces, each compressed at
 * level 9 and ended on a synchronising flush, so every call's output is complete. Results are
 * the library's internal numbers: a byte count or 0, or -101 to -125. */
#ifndef FMTLIB_PDF_FLATE_H
#define FMTLIB_PDF_FLATE_H

#include <stdint.h>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_flate/fmtflate.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_common.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { FMTLIB_PDF_FLATE_PIECE = 10240 };

/* Handle states. */
enum { FMTLIB_PDF_FLATE_CREATED = 1, FMTLIB_PDF_FLATE_READY = 2, FMTLIB_PDF_FLATE_COMPRESSING = 3 };

typedef struct FMTLIBPdfFlateHdl {
    FmtFlateKit* kit;
    int32_t state;
    uint8_t buf[FMTLIB_PDF_FLATE_PIECE];
    int32_t count;
} FMTLIBPdfFlateHdl;

int FmtLibPdfFlateCreate(int kind, FMTLIBPdfFlateHdl** hdl, FMTLIBPdfAllocator* allocator);
int FmtLibPdfFlateDiskInit(int kind, FMTLIBPdfFlateHdl* hdl, int instance);
int FmtLibPdfFlateDestroy(int kind, FMTLIBPdfFlateHdl* hdl, FMTLIBPdfAllocator* allocator);
int FmtLibPdfFlateCancel(int kind, FMTLIBPdfFlateHdl* hdl);
int FmtLibPdfFlateCompStart(int kind, FMTLIBPdfFlateHdl* hdl);

/* Compressed bytes are written from the start of the output buffer; the count is returned. */
int FmtLibPdfFlateCompProceed(int kind, FMTLIBPdfFlateHdl* hdl, const FMTLIBPdfBuffer* out,
                              const uint8_t* data, int32_t length);
int FmtLibPdfFlateCompEnd(int kind, FMTLIBPdfFlateHdl* hdl, const FMTLIBPdfBuffer* out);

#ifdef __cplusplus
}
#endif

#endif
