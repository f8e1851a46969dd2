/* Steps of the deflate context shared by its source files. */
#ifndef FMTFLATE_INTERNAL_H
#define FMTFLATE_INTERNAL_H

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_common/fmtlib_error.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_flate/fmtflate.h"

#ifdef __cplusplus
extern "C" {
#endif

/* State-table events. */
enum {
    FMTFLATE_EVENT_CREATE = 0,
    FMTFLATE_EVENT_START = 1,
    FMTFLATE_EVENT_ADD = 2,
    FMTFLATE_EVENT_ADD_FINISH = 3,
    FMTFLATE_EVENT_END = 4,
    FMTFLATE_EVENT_RESET = 5
};

extern const int8_t fmtflate_state_table[6 * 5];

int FmtFlateStateChange(int kind, FmtFlateKit* kit, int event);

voidpf FmtFlateMemAlloc(voidpf opaque, uInt items, uInt size);
void FmtFlateMemFree(voidpf opaque, voidpf block);
int FmtFlateMemPartCreate(FmtFlateKit* kit);
int FmtFlateMemPartDelete(FmtFlateKit* kit);

int FmtFlateDeflateInit(int kind, FmtFlateKit* kit, int level);
int FmtFlateDeflate(int kind, FmtFlateKit* kit, FmtFlateData* in, FmtFlateData* out);
int FmtFlateDeflateFinish(int kind, FmtFlateKit* kit, FmtFlateData* in, FmtFlateData* out);
int FmtFlateDeflateEnd(int kind, FmtFlateKit* kit);
int FmtFlateCompressData(int kind, FmtFlateKit* kit, FmtFlateData* in, FmtFlateData* out,
                         int finish);

/* The first error of a stream sticks. */
void FmtFlateSetError(FmtFlateKit* kit, int error);

/* A trace line on standard error when bit 2 of fmtflate_dbg is set. */
void FmtFlateTrace(const char* format, ...) FMTLIB_PRINTF(1, 2);

#ifdef __cplusplus
}
#endif

/* A failure of the lower layer, tagged with its source file. */
#define FMTFLATE_ERR(kind, file, ...)                            \
    FmtLib_Report((kind), "cFLATE", "<$FMTL_cFLATE$>", __LINE__, \
                  "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_flate/" file, __VA_ARGS__)

#endif
