/* The linearized PDF writer's records shared by its modules: file, page and image
 * parameters, the page-end image list, the object counter, the result codes, the error
 * translation, the section and record file slots and the allocation routines. */
#ifndef FMTLIB_LINEARIZED_PDF_H
#define FMTLIB_LINEARIZED_PDF_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Result codes: bit 0x10000000 marks an error. */
enum {
    FMTLIB_L_PDF_ERR = 0x10000000,
    FMTLIB_L_PDF_ERR_STATE = 0x10001001,
    FMTLIB_L_PDF_ERR_ARGUMENT = 0x10001002,
    FMTLIB_L_PDF_ERR_SPACE = 0x10001008,
    FMTLIB_L_PDF_ERR_DISK = 0x10001010,
    FMTLIB_L_PDF_ERR_DISK_FULL = 0x10001020,
    FMTLIB_L_PDF_ERR_IND_VERSION = 0x10001040,
    FMTLIB_L_PDF_ERR_PDFA_VERSION = 0x10001100,
    FMTLIB_L_PDF_ERR_TOO_LARGE = 0x10001101,
    FMTLIB_L_PDF_ERR_MEMORY = 0x10002001,
    FMTLIB_L_PDF_ERR_ABORTED = 0x10002020
};

static inline int fmtlib_l_pdf_failed(int code) { return (code & FMTLIB_L_PDF_ERR) != 0; }

/* Capacities of the fixed tables. */
enum {
    FMTLIB_L_PDF_PAGE_MAX = 1000,      /* pages, numbered 1 to 1000 */
    FMTLIB_L_PDF_FP_OBJECT_MAX = 1536, /* first-page objects and first-page images */
    FMTLIB_L_PDF_IMAGE_MAX = 522,      /* image entries of one page */
    FMTLIB_L_PDF_DIR_MAX = 2048,       /* characters of the work directory */
    FMTLIB_L_PDF_PATH_SIZE = 2176      /* a work or section file path */
};

/* The file parameters: two words of the linearized writer, then the plain writer's record. */
typedef struct FileParam {
    uint8_t linearized;
    uint32_t page_num;
    FMTLIBPdfFileParam pdf;
} FileParam;

/* The page parameters. `image_num` is the page's image count, lowered by the creator for
 * layered pages; the compressions of type-1 and type-2 image data are 0 or 12 (deflate). */
typedef struct L_PDF_PageParam {
    int32_t ocr;           /* 1: an OCR-text file belongs to the page */
    const char* ocr_file;  /* the OCR-text file; deleted after use */
    uint8_t textComp;      /* 12: the OCR text stream is deflated */
    int32_t lang;          /* the OCR text's language bit */
    int32_t rotate_source; /* 1: the rotation comes from the OCR-text parameters */
    uint32_t page_no;      /* 1 for the first page */
    int32_t compression;   /* 3, 4, 7, 10, 11, 100, 101 */
    int32_t bgComp;
    int32_t maskComp;
    int32_t colorSpace; /* JPEG: 1 gray, 2 colour */
    int32_t* image_num;
    uint32_t width;
    uint32_t height;
    uint32_t xres;
    uint32_t yres;
    int32_t rotate;    /* degrees */
    int32_t page_xdim; /* 1/100 mm; 0: from the image */
    int32_t page_ydim;
    int32_t x_offset; /* 1/100 mm from the left edge */
    int32_t y_offset; /* 1/100 mm from the top edge */
} L_PDF_PageParam;

/* Object types of image entries. */
enum {
    FMTLIB_L_PDF_OBJ_IMAGE = 1,
    FMTLIB_L_PDF_OBJ_MASK = 2, /* a 1-bit mask painted in a colour */
    FMTLIB_L_PDF_OBJ_FILL = 3  /* a colour area without data: no object */
};

/* The image parameters: the 23 words of a layered-stream object record, in record order. */
typedef struct L_PDF_ImageParam {
    uint32_t object_type;
    uint32_t x;
    uint32_t y;
    uint32_t width;
    uint32_t height;
    uint32_t placement[6];
    uint32_t reserved;
    uint32_t bits;
    uint32_t color_space; /* 0x10001 gray, 0x10002 bilevel, 0x30001 RGB, 0x30004 YCbCr */
    uint32_t color[4];
    uint32_t data_width;
    uint32_t data_height;
    uint32_t compression; /* 100 MH, 110 MMR, 120 JBIG2, 300 JPEG */
    uint32_t row_bytes;
    uint32_t data_length;
} L_PDF_ImageParam;

/* The page-end record: per image entry its place and size in pixels of the page image (y
 * from the top), its object type, colour space and colour components. */
typedef struct L_PDF_PageImageList {
    uint32_t count;
    uint32_t width[FMTLIB_L_PDF_IMAGE_MAX];
    uint32_t x[FMTLIB_L_PDF_IMAGE_MAX];
    uint32_t height[FMTLIB_L_PDF_IMAGE_MAX];
    uint32_t y[FMTLIB_L_PDF_IMAGE_MAX];
    uint32_t object_type[FMTLIB_L_PDF_IMAGE_MAX];
    uint32_t color_space[FMTLIB_L_PDF_IMAGE_MAX];
    uint32_t color[4][FMTLIB_L_PDF_IMAGE_MAX];
} L_PDF_PageImageList;

/* The next object number and its generation. */
typedef struct L_PDF_ObjCounter {
    uint32_t number;
    uint32_t generation;
} L_PDF_ObjCounter;

/* The encryption switch of the document: 0 none. */
uint32_t FmtLib_L_PDF_EncryptSwitch(const FileParam* file);

/* Codes -130 to -101 of the encryption and signature layers as result codes; every other
 * value unchanged. */
int FmtLib_L_PDF_cvtErrorNum(int kind, int code);

/* Opens `path` ("wb", "w+b" or "rb") into the empty slot: work files are the owner's only and
 * never opened through a symbolic link. */
int FmtLib_L_PDF_fopen(int kind, FILE** slot, const char* path, const char* mode);
/* Closes the file in the slot and empties the slot. */
int FmtLib_L_PDF_fclose(int kind, FILE** slot);

void* fmtlib_linearized_pdf_malloc(FMTLIBPdfAllocator* allocator, size_t size);
void* fmtlib_linearized_pdf_calloc(FMTLIBPdfAllocator* allocator, size_t size);
void fmtlib_linearized_pdf_free(FMTLIBPdfAllocator* allocator, void* block);

#ifdef __cplusplus
}
#endif

#endif
