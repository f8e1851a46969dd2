/* Records shared by every module of the PDF writers: the task allocator, the text record of
 * the page's text list and the OCR-text reader, the time record and an output area. */
#ifndef FMTLIB_PDF_COMMON_H
#define FMTLIB_PDF_COMMON_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Internal error numbers of the PDF writers' modules. */
enum {
    FMTLIB_PDF_ERR_MEMORY = -101,
    FMTLIB_PDF_ERR_STATUS = -102,
    FMTLIB_PDF_ERR_DATA = -103,
    FMTLIB_PDF_ERR_SPACE = -104,
    FMTLIB_PDF_ERR_STREAM = -110,
    FMTLIB_PDF_ERR_STREAM_MEMORY = -111,
    FMTLIB_PDF_ERR_NO_HDD = -112,
    FMTLIB_PDF_ERR_SECLIB = -121,
    FMTLIB_PDF_ERR_BAD_VALUE = -123,
    FMTLIB_PDF_ERR_FLATE = -125,
    FMTLIB_PDF_ERR_SECLIB_10 = -126,
    FMTLIB_PDF_ERR_SECLIB_11 = -127,
    FMTLIB_PDF_ERR_SECLIB_12 = -128,
    FMTLIB_PDF_ERR_SECLIB_20 = -129,
    FMTLIB_PDF_ERR_SECLIB_21 = -130
};

typedef struct FMTLIBPdfAllocator FMTLIBPdfAllocator;

/* Each callback gets the allocator record itself first; a null callback means the system's
 * allocation. */
struct FMTLIBPdfAllocator {
    void* (*malloc_fn)(FMTLIBPdfAllocator* allocator, size_t size);
    void* (*calloc_fn)(FMTLIBPdfAllocator* allocator, size_t size);
    void (*free_fn)(FMTLIBPdfAllocator* allocator, void* block);
    void* user;
};

void* fmtlib_pdf_malloc(FMTLIBPdfAllocator* allocator, size_t size);
void* fmtlib_pdf_calloc(FMTLIBPdfAllocator* allocator, size_t size);
void fmtlib_pdf_free(FMTLIBPdfAllocator* allocator, void* block);

enum { FMTLIB_MP_TEXT_SIZE = 2056 };

/* kind: 0 font change, 1 line feed, 2 string, 3 text colour. For kind 3 the second colour
 * value is a sign-extended 64-bit value over value3 and value4. */
typedef struct FMTLIBMpData {
    int32_t kind;
    struct FMTLIBMpData* next;
    int32_t value1;
    int32_t value2;
    int32_t value3;
    int32_t value4;
    int32_t value5;
    int32_t length;
    uint8_t text[FMTLIB_MP_TEXT_SIZE];
} FMTLIBMpData;

static inline int64_t fmtlib_mp_get_colour(const FMTLIBMpData* data) {
    int64_t colour;
    memcpy(&colour, &data->value3, sizeof colour);
    return colour;
}

static inline void fmtlib_mp_set_colour(FMTLIBMpData* data, int64_t colour) {
    memcpy(&data->value3, &colour, sizeof colour);
}

/* A broken-down time as the C library's, then the time in seconds since 1970 (used as
 * unsigned) and the local offset from UTC in minutes east. */
typedef struct FMTLIBTime {
    int32_t tm_sec;
    int32_t tm_min;
    int32_t tm_hour;
    int32_t tm_mday;
    int32_t tm_mon;
    int32_t tm_year;
    int32_t tm_wday;
    int32_t tm_yday;
    int32_t tm_isdst;
    uint32_t time;
    int32_t timezone;
} FMTLIBTime;

/* An output area: its capacity, then the buffer; callers write from its start. */
typedef struct FMTLIBPdfBuffer {
    uint32_t size;
    uint8_t* buf;
} FMTLIBPdfBuffer;

#ifdef __cplusplus
}
#endif

#endif
