/* The plain PDF writer: a task, a file, its pages and their encoded image data in blocks; the
 * bytes of the PDF file come back in blocks. Results below 0x10000000 are success. */
#ifndef FMTLIB_PDF_H
#define FMTLIB_PDF_H

#include <stdint.h>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_common.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct FMTLIBPdfParam FMTLIBPdfParam; /* the task; opaque to callers */

/* These results steer the caller's loop. NEED_INPUT asks for FmtLibPdfPutOriginalData, or
   FmtLibPdfBufferEnd when the page has no more data; OUTPUT gives a block to take before
   FmtLibPdfGetProcessData; CONVERT leads to FmtLibPdfConvertData and PAGE_DONE to
   FmtLibPdfPageEnd. DONE ends a file, and is also the plain success of calls that return 0. */
enum {
    FMTLIB_PDF_RESULT_DONE = 0,
    FMTLIB_PDF_RESULT_NEED_INPUT = 1,
    FMTLIB_PDF_RESULT_OUTPUT = 2,
    FMTLIB_PDF_RESULT_CONVERT = 4,
    FMTLIB_PDF_RESULT_PAGE_DONE = 0x10
};

/* The lowest failing value. Test with >= and not against the names below, since the converter also
   returns codes without a name here, such as 0x10008110. So 0x10001040 is a failure and 0x10 is
   not. */
#define FMTLIB_PDF_RESULT_ERROR 0x10000000u
#define FMTLIB_PDF_RESULT_STATUS 0x10001001u
#define FMTLIB_PDF_RESULT_ARGUMENT 0x10001002u
#define FMTLIB_PDF_RESULT_SPACE 0x10001008u
#define FMTLIB_PDF_RESULT_FILE_IO 0x10001010u
#define FMTLIB_PDF_RESULT_FILE_MEMORY 0x10001020u
#define FMTLIB_PDF_RESULT_DATA 0x10001040u
#define FMTLIB_PDF_RESULT_INTERNAL 0x10001100u
#define FMTLIB_PDF_RESULT_SIZE 0x10001101u
#define FMTLIB_PDF_RESULT_MEMORY 0x10002001u

/* The allocator record is copied when the task starts, but its callbacks, and whatever its user
   field points to, must stay usable until FmtLibPdfTaskEnd. */
typedef struct FMTLIBPdfTaskParam {
    FMTLIBPdfParam** handle_out;
    uint16_t max_pages;
    int32_t caller_kind;
    FMTLIBPdfAllocator* allocator;
    /* A bit set: encryption, signing, Flate and OCR requests are refused at file or page start
       when their bit is missing. */
    uint32_t ability;
} FMTLIBPdfTaskParam;

/* Split at page start: the description of the input image and its palette goes to the parser,
   while placement, OCR and text settings go to the maker. */
typedef struct FMTLIBPdfPageParam {
    uint8_t mrc;
    int16_t rotate;
    int32_t page_xdim;
    int32_t page_ydim;
    int32_t x_offset;
    int32_t y_offset;
    int32_t image_size;
    int32_t width;
    int32_t height;
    uint8_t channels;
    uint8_t bits;
    uint8_t color; /* 0 black and white, 1 gray, 2 colour, 3 indexed */
    uint8_t comp;  /* 0 none, 3 MH, 4 MMR, 7 JPEG, 12 Flate, 100 layered */
    int32_t x_resolution;
    int32_t y_resolution;
    int32_t palette_kind; /* 0: the palette fields are used */
    int32_t palette_size;
    const uint8_t* palette;
    uint8_t palette_base; /* 13 gray, 2 RGB, 11 CMYK */
    uint8_t maskComp;
    uint8_t bgComp;
    int32_t ocr;
    const char* ocr_file;
    /* Held against the Flate ability only when ocr is not 0. */
    uint8_t textComp;
    uint32_t ocr_lang;
    int32_t ocr_rotate;
    int32_t skew;
    uint32_t text_flags;
    uint32_t text_lang;
    const char* text_file;
    uint8_t text_textComp;
} FMTLIBPdfPageParam;

/* The order is task, file, pages, file end, with FmtLibPdfTaskInit2 allowed only while no file is
   open. A step called in the wrong state returns FMTLIB_PDF_RESULT_STATUS. */
uint32_t FmtLibPdfTaskInit(int32_t instance, const FMTLIBPdfTaskParam* param);
uint32_t FmtLibPdfTaskInit2(int32_t instance, FMTLIBPdfParam* handle, const char* const* dir);
uint32_t FmtLibPdfTaskEnd(int32_t instance, FMTLIBPdfParam* handle);
uint32_t FmtLibPdfFileInit(int32_t instance, FMTLIBPdfParam* handle,
                           const FMTLIBPdfFileParam* param);
uint32_t FmtLibPdfPageInit(int32_t instance, FMTLIBPdfParam* handle,
                           const FMTLIBPdfPageParam* param, uint32_t* input_size, void* unused1,
                           void* unused2);
uint32_t FmtLibPdfPutOriginalData(int32_t instance, FMTLIBPdfParam* handle, const uint8_t* data,
                                  int32_t length, void* arg1, void* arg2);
uint32_t FmtLibPdfConvertData(int32_t instance, FMTLIBPdfParam* handle, void* unused,
                              uint8_t** data, uint32_t* length);
uint32_t FmtLibPdfGetProcessData(int32_t instance, FMTLIBPdfParam* handle, void* arg1, void* arg2,
                                 void* arg3);
uint32_t FmtLibPdfBufferEnd(int32_t instance, FMTLIBPdfParam* handle, void* arg1, void* arg2);
/* count receives the bytes handed out for the page; for the first page they include the opening
   bytes of the file. */
uint32_t FmtLibPdfPageEnd(int32_t instance, FMTLIBPdfParam* handle, void* arg1, void* arg2,
                          uint32_t* count);
/* Only switches the task to the closing part, which FmtLibPdfConvertData then delivers block by
   block until it returns DONE. */
uint32_t FmtLibPdfFileEnd(int32_t instance, FMTLIBPdfParam* handle, void* arg1, void* arg2);
uint32_t FmtLibPdfCancel(int32_t instance, FMTLIBPdfParam* handle);

/* The text facility. */
uint32_t FmtLibPdfBeginText(int32_t instance, FMTLIBPdfParam* handle);
uint32_t FmtLibPdfCreateFont(int32_t instance, FMTLIBPdfParam* handle, int32_t font, int32_t point,
                             int32_t value1, int32_t value2, int32_t char_set, uint32_t lang,
                             int32_t direction, const char* face_name);
uint32_t FmtLibPdfSelectFont(int32_t instance, FMTLIBPdfParam* handle, int32_t font);
uint32_t FmtLibPdfDrawText(int32_t instance, FMTLIBPdfParam* handle, const char* text,
                           int32_t length, int32_t x, int32_t y, int32_t zero1, int32_t zero2,
                           int32_t value);
uint32_t FmtLibPdfSetTextColor(int32_t instance, FMTLIBPdfParam* handle, int32_t colour1,
                               int32_t colour2);

#ifdef __cplusplus
}
#endif

#endif
