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
    FMTLIB_PDF_ERR_INTERNAL = -105,
    FMTLIB_PDF_ERR_STREAM = -110,
    FMTLIB_PDF_ERR_STREAM_MEMORY = -111,
    FMTLIB_PDF_ERR_NO_HDD = -112,
    FMTLIB_PDF_ERR_VERSION = -113,
    FMTLIB_PDF_ERR_SEC_TYPE = -114,
    FMTLIB_PDF_ERR_ENC_TYPE = -115,
    FMTLIB_PDF_ERR_PASSWD = -116,
    FMTLIB_PDF_ERR_PASSWD_USER = -117,
    FMTLIB_PDF_ERR_PASSWD_OWNER = -118,
    FMTLIB_PDF_ERR_RECIPIENTS = -119,
    FMTLIB_PDF_ERR_PARRAY = -120,
    FMTLIB_PDF_ERR_SECLIB = -121,
    FMTLIB_PDF_ERR_CERT = -122,
    FMTLIB_PDF_ERR_BAD_VALUE = -123,
    FMTLIB_PDF_ERR_FLATE = -125,
    FMTLIB_PDF_ERR_SECLIB_10 = -126,
    FMTLIB_PDF_ERR_SECLIB_11 = -127,
    FMTLIB_PDF_ERR_SECLIB_12 = -128,
    FMTLIB_PDF_ERR_SECLIB_20 = -129,
    FMTLIB_PDF_ERR_SECLIB_21 = -130,
    FMTLIB_PDF_ERR_FILE_SIZE = -131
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

/* The converter's output buffer and the maker's middle buffer: capacity, bytes held, data.
 * Writes go to data + used. */
typedef struct FMTLIBPdfOutBuf {
    int32_t size;
    int32_t used;
    uint8_t* buf;
} FMTLIBPdfOutBuf;

/* A caller's certificate list: `type` 1 by index, 2 by issuer name and serial number. */
typedef struct FMTLIBCertificate {
    uint8_t type;
    int64_t certNum;
    const char* const (*issuerAndSerial)[2];
    const int64_t* index;
} FMTLIBCertificate;

/* The file parameters of the plain writer. */
typedef struct FMTLIBPdfFileParam {
    const char* creator;
    const void* author;
    const void* keywords;
    const void* title;
    const void* subject;
    const void* const* customMeta;
    int32_t char_set;
    const FMTLIBTime* time;
    uint64_t sec_context; /* handed unchanged to the security set-up */
    const struct FMTLIBPdfSecParam* sec_param;
    const struct FMTLIBPdfSigParam* sig_param;
    uint8_t feature;
    uint32_t archive_type;
    uint32_t archive_color_space;
    const uint8_t* icc_data;
    uint32_t icc_length;
    /* The Type 1 program (PFB) the single-byte text fonts embed; null: not embedded. */
    const uint8_t* font_data;
    uint32_t font_length;
    uint32_t ind_version;
} FMTLIBPdfFileParam;

/* The maker's share of the page parameters. */
typedef struct FMTLIBPdfMakerPageParam {
    int16_t rotate;
    int32_t page_xdim;
    int32_t page_ydim;
    int32_t x_offset;
    int32_t y_offset;
    uint8_t maskComp;
    uint8_t bgComp;
    int32_t ocr;
    const char* ocr_file;
    uint8_t textComp;
    uint32_t ocr_lang;
    int32_t ocr_rotate;
    int32_t skew;
    uint32_t text_flags;
    uint32_t text_lang;
    const char* text_file;
    uint8_t text_textComp;
} FMTLIBPdfMakerPageParam;

#ifdef __cplusplus
}
#endif

#endif
