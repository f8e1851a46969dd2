/* The converter behind the plain PDF writer's interface: the task record, its state machine,
 * the single output buffer, the page's text records and the mapping of the modules' internal
 * error numbers onto result codes. */
#ifndef FMTLIB_PDF_CVT_H
#define FMTLIB_PDF_CVT_H

#include <stdint.h>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_maker.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_parser.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Declares the calls and shared state of a PDF writer that its caller drives one hand-out at a
   time. One FMTLIBPdfParam passes through the calls and carries the status, the input parser, the
   maker and the output buffer. A file starts with FileInit; a page runs from PageInit through
   PutOriginalData and BufferEnd to PageEnd, and FileEnd starts the closing steps. In between,
   ConvertData hands out a block and GetProcessData acknowledges it. The status decides which of
   these calls is accepted. */
enum {
    FMTLIB_PDF_CVT_OUTBUF_SIZE = 1436064,
    FMTLIB_PDF_CVT_FILE_STEPS = 17,
    FMTLIB_PDF_CVT_PAGE_STEPS = 3
};

/* Task states. */
enum {
    /* The values do not follow the running order: a page passes through 3, 6, 7, 5 and then 4, and
       from 4 either another PageInit or FileEnd may follow. */
    FMTLIB_PDF_CVT_IDLE = 0,
    FMTLIB_PDF_CVT_FILE = 1,
    FMTLIB_PDF_CVT_FILE_END = 2,
    FMTLIB_PDF_CVT_PAGE = 3,
    FMTLIB_PDF_CVT_PAGE_ENDED = 4,
    FMTLIB_PDF_CVT_PAGE_CLOSE = 5,
    FMTLIB_PDF_CVT_PAGE_DATA = 6,
    FMTLIB_PDF_CVT_DATA_END = 7
};

struct FMTLIBPdfParam {
    uint8_t status;
    /* Step counter within the current status; set_status() zeroes it, so a status written directly
       would inherit the old step. */
    uint8_t substatus;
    int64_t page_count; /* bytes handed out since the page started */
    FMTLIBPdfOutBuf outbuf;
    FMTLIBPdfParserState parser;
    FMTLIBPdfMakerParam maker;
    int32_t caller_kind;
    /* Text records are allocated and freed through this record, so it must stay the same while any
       are in the list. */
    FMTLIBPdfAllocator allocator;
    uint32_t ability;
};

typedef int (*FMTLIBPdfCvtFileStep)(int, FMTLIBPdfMakerParam*, FMTLIBPdfOutBuf*);
typedef int (*FMTLIBPdfCvtPageStep)(int, FMTLIBPdfMakerParam*, FMTLIBPdfOutBuf*, FMTLIBPdfMakerPair,
                                    FMTLIBPdfMakerPair);
extern const FMTLIBPdfCvtFileStep FmtLibPdfCvtFBufoutFuncArray[FMTLIB_PDF_CVT_FILE_STEPS];
extern const FMTLIBPdfCvtPageStep FmtLibPdfCvtPBufoutFuncArray[FMTLIB_PDF_CVT_PAGE_STEPS];

/* The result code of an internal error number; 0x10001100 for an unknown one. */
uint32_t FmtLibPdfCvtError(int kind, int error);

uint32_t FmtLibPdfCvtTaskInit(int kind, FMTLIBPdfParam** handle, uint32_t max_pages,
                              uint32_t ability, const FMTLIBPdfAllocator* allocator);
uint32_t FmtLibPdfCvtTaskInit2(int kind, FMTLIBPdfParam* p, int32_t instance, const char* dir);
uint32_t FmtLibPdfCvtTaskEnd(int kind, FMTLIBPdfParam* p);
uint32_t FmtLibPdfCvtCheckFileParam(int kind, FMTLIBPdfParam* p, const FMTLIBPdfFileParam* param);
uint32_t FmtLibPdfCvtCheckPageParam(int kind, FMTLIBPdfParam* p, const FMTLIBPdfPageParam* param);
uint32_t FmtLibPdfCvtFileInit(int kind, FMTLIBPdfParam* p, const FMTLIBPdfFileParam* param);
uint32_t FmtLibPdfCvtPageInit(int kind, FMTLIBPdfParam* p, uint32_t* input_size,
                              const FMTLIBPdfParserPageParam* parser_page,
                              const FMTLIBPdfMakerPageParam* maker_page);
uint32_t FmtLibPdfCvtGetProcessData(int kind, FMTLIBPdfParam* p);
uint32_t FmtLibPdfCvtPutOriginalData(int kind, FMTLIBPdfParam* p, const uint8_t* data,
                                     int32_t length, void* arg1, void* arg2);
/* Result 2 means a block is ready, 1 that input is wanted, 16 that the page is finished and 0 that
   the file is. Without an acknowledgement in between, a second call hands out the same block and
   counts it again. */
uint32_t FmtLibPdfCvtConvertData(int kind, FMTLIBPdfParam* p, uint8_t** data, uint32_t* length);
uint32_t FmtLibPdfCvtBufferEnd(int kind, FMTLIBPdfParam* p);
uint32_t FmtLibPdfCvtPageEnd(int kind, FMTLIBPdfParam* p, uint32_t* count);
uint32_t FmtLibPdfCvtFileEnd(int kind, FMTLIBPdfParam* p);
uint32_t FmtLibPdfCvtCancel(int kind, FMTLIBPdfParam* p);

/* The text facility and the page's text records. */
int FmtLibPdfCvtNavoDataCreate(int kind, FMTLIBPdfParam* p, FMTLIBMpData** record);
/* Empties the list but leaves the font table and its loaded mark as they are. */
void FmtLibPdfCvtFreeText(FMTLIBPdfParam* p);
uint32_t FmtLibPdfCvtSelectFont(int kind, FMTLIBPdfParam* p, int32_t font);
uint32_t FmtLibPdfCvtLineFeed(int kind, FMTLIBPdfParam* p);
uint32_t FmtLibPdfCvtSetTextColor(int kind, FMTLIBPdfParam* p, int32_t colour1, int64_t colour2);
uint32_t FmtLibPdfCvtDrawText(int kind, FMTLIBPdfParam* p, const char* text, int32_t length,
                              int32_t x, int32_t y, int32_t zero1, int32_t zero2, int32_t value);
uint32_t FmtLibPdfCvtCreateFont(int kind, FMTLIBPdfParam* p, int32_t font, int32_t point,
                                int32_t value1, int32_t value2, int32_t char_set, uint32_t lang,
                                int32_t direction, const char* face_name);
uint32_t FmtLibPdfCvtBeginText(int kind, FMTLIBPdfParam* p);

#ifdef __cplusplus
}
#endif

#endif
