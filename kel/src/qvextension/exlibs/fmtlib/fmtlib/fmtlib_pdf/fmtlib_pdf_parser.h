/* Input side of the plain PDF converter: checks a page's input description (one coded image,
 * or a layered AMF/ZEFRO stream), derives the image record of each image and hands the page's
 * data out block by block. Results: 0 or a positive progress value, or -101 to -132. */
#ifndef FMTLIB_PDF_PARSER_H
#define FMTLIB_PDF_PARSER_H

#include <stdint.h>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_common.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    FMTLIB_PDF_PARSER_INBUF_SIZE = 196608,
    FMTLIB_PDF_PARSER_CARRY_SIZE = 92, /* an object's parameter block: 23 words */
    FMTLIB_PDF_PARSER_SIZE_LIMIT = -132
};

/* Results of FmtLibPdfParserGetImage. */
enum {
    FMTLIB_PDF_PARSER_NEED_INPUT = 1,
    FMTLIB_PDF_PARSER_IMAGE_BEGINS = 2,
    FMTLIB_PDF_PARSER_IMAGE_DATA = 3,
    FMTLIB_PDF_PARSER_IMAGE_LAST = 4
};

/* Input kinds. */
enum { FMTLIB_PDF_INPUT_ONE_LAYER = 0, FMTLIB_PDF_INPUT_LAYERED = 1 };

/* The page's input description. */
typedef struct FMTLIBPdfParserPageParam {
    uint8_t input_kind;
    int32_t image_size;
    int32_t width;
    int32_t height;
    uint8_t channels;
    uint8_t bits;
    int32_t color_space; /* 0 bilevel, 1 gray, 2 colour, 3 indexed */
    int32_t compression; /* 0 none, 3 MH, 4 MMR, 7 JPEG, 10 and 11 JBIG2, 12 Flate */
    int32_t x_resolution;
    int32_t y_resolution;
    int32_t palette_absent;
    int32_t palette_size;
    const uint8_t* palette;
    uint8_t palette_cs; /* 2 RGB, 11 CMYK, 13 gray */
} FMTLIBPdfParserPageParam;

/* One image as the converter receives it. */
typedef struct FMTLIBPdfParserImage {
    int32_t object_type;
    int32_t width;
    int32_t height;
    int32_t line_length;
    int32_t bits;
    int32_t compression; /* PDF codes: 1, 100, 110, 120, 300, 1000 */
    int32_t color;
    uint8_t separation[3];
    int32_t place[4];
    int32_t data_size;
    int32_t palette_absent;
    int32_t palette_size;
    const uint8_t* palette;
    int32_t palette_cs;
} FMTLIBPdfParserImage;

/* The image block the parser fills for the current image. */
typedef struct FMTLIBPdfParserBlock {
    uint8_t object_type;
    int32_t width;
    int32_t height;
    int32_t line_length;
    uint8_t bits;
    int32_t compression;
    int32_t color;
    uint8_t separation[4];
    int32_t place[4];
    int32_t data_size;
    int32_t delivered;
} FMTLIBPdfParserBlock;

typedef struct FMTLIBPdfParserState FMTLIBPdfParserState;

/* The step functions of one input kind. */
typedef struct FMTLIBPdfParserFuncs {
    int (*set_param)(int kind, FMTLIBPdfParserState* p, const FMTLIBPdfParserPageParam* in);
    int (*set_data)(int kind, FMTLIBPdfParserState* p);
    int (*get_image)(int kind, FMTLIBPdfParserState* p, const uint8_t** data, int32_t* size);
} FMTLIBPdfParserFuncs;

struct FMTLIBPdfParserState {
    uint8_t status;
    int32_t object_count;
    int32_t page_width;
    int32_t page_height;
    int32_t x_resolution;
    int32_t y_resolution;
    struct {
        int32_t capacity;
        int32_t fill;
        int32_t offset;
        const uint8_t* data;
    } inbuf;
    struct {
        uint8_t* buf;
        int32_t fill;
        int32_t offset;
    } carry;
    int32_t pending_padding; /* padding bytes of the last object still to skip */
    FMTLIBPdfParserBlock image;
    struct {
        int32_t absent;
        int32_t size;
        const uint8_t* data;
        int32_t cs;
    } palette;
    const FMTLIBPdfParserFuncs* funcs;
};

int FmtLibPdfParserInit(int kind, FMTLIBPdfParserState* p, FMTLIBPdfAllocator* allocator);
int FmtLibPdfParserEnd(int kind, FMTLIBPdfParserState* p, FMTLIBPdfAllocator* allocator);
int FmtLibPdfParserInitParam(int kind, FMTLIBPdfParserState* p);
int FmtLibPdfParserSetParam(int kind, FMTLIBPdfParserState* p, const FMTLIBPdfParserPageParam* in);
int FmtLibPdfParserGetInbufSize(int kind, FMTLIBPdfParserState* p, uint32_t* size);
int FmtLibPdfParserSetData(int kind, FMTLIBPdfParserState* p, const uint8_t* data, int32_t size,
                           void* unused1, void* unused2);
int FmtLibPdfParserGetImage(int kind, FMTLIBPdfParserState* p, FMTLIBPdfParserImage* image,
                            const uint8_t** data, int32_t* size);
/* The page size in samples and its resolutions, as the page-closing steps take them. */
int FmtLibPdfParserGetPageParam(int kind, FMTLIBPdfParserState* p, int32_t media_size[2],
                                int32_t res[2]);

/* The two function sets. */
extern const FMTLIBPdfParserFuncs FmtLibPdfParserOneLayer;
extern const FMTLIBPdfParserFuncs FmtLibPdfParserAmf;

#ifdef __cplusplus
}
#endif

#endif
