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

/* A work file's path: the directory (at most FMTLIB_L_PDF_DIR_MAX characters) without one
 * trailing "/", then "/" and the name, into a buffer of FMTLIB_L_PDF_PATH_SIZE bytes. */
void FmtLib_L_PDF_WorkPath(const char* dir, const char* name, char* path);

void* fmtlib_linearized_pdf_malloc(FMTLIBPdfAllocator* allocator, size_t size);
void* fmtlib_linearized_pdf_calloc(FMTLIBPdfAllocator* allocator, size_t size);
void fmtlib_linearized_pdf_free(FMTLIBPdfAllocator* allocator, void* block);

/* The writer's task: one linearized file after another, output only after the file end. */
typedef struct L_PDF_Task L_PDF_Task;

typedef struct L_PDF_TaskParam {
    L_PDF_Task** handle;
    int32_t kind; /* the diagnostics channel */
    FMTLIBPdfAllocator* allocator;
} L_PDF_TaskParam;

/* The entry points: the first argument is ignored except by FmtLib_L_PDF_TaskInit2, which
 * takes the instance number there. Results are below 0x10000000 on success. */
int FmtLib_L_PDF_TaskInit(int unused, const L_PDF_TaskParam* param);
int FmtLib_L_PDF_TaskInit2(int instance, L_PDF_Task* task, const char* dir);
int FmtLib_L_PDF_FileInit(int unused, L_PDF_Task* task, const FileParam* file);
/* *block_size becomes 10,300, the largest data block the page takes. */
int FmtLib_L_PDF_PageInit(int unused, L_PDF_Task* task, const L_PDF_PageParam* page,
                          uint32_t* block_size, void* p1, void* p2);
/* After the page start: 1, the page data may be sent. While producing output: 2 with the next
 * block, 0 once the file is complete. */
int FmtLib_L_PDF_GetProcessData(int unused, L_PDF_Task* task, void* any, const uint8_t** data,
                                uint32_t* length);
int FmtLib_L_PDF_PutOriginalData(int unused, L_PDF_Task* task, const uint8_t* data, int32_t length,
                                 void* p1, void* p2);
int FmtLib_L_PDF_BufferEnd(int unused, L_PDF_Task* task, void* p1, void* p2);
int FmtLib_L_PDF_PageEnd(int unused, L_PDF_Task* task, void* p1, void* p2, int32_t* out);
/* Writes the stored first page and the header section: 4 for a signed file (the signature pass
 * comes next), else 2; the block is null and empty. */
int FmtLib_L_PDF_FileEnd(int unused, L_PDF_Task* task, const uint8_t** data, uint32_t* length);
/* The signature pass: 2 with an empty block, or 0x10002020 when aborted. */
int FmtLib_L_PDF_ConvertData(int unused, L_PDF_Task* task, void* any, const uint8_t** data,
                             uint32_t* length);
int FmtLib_L_PDF_Cancel(int unused, L_PDF_Task* task);
/* May be called from another thread while the signature pass runs. */
int FmtLib_L_PDF_Abort(int unused, L_PDF_Task* task);
int FmtLib_L_PDF_TaskEnd(int unused, L_PDF_Task* task);

#ifdef __cplusplus
}
#endif

#endif
