/* The input side: stores the first page (with its OCR text file) in the work directory and
 * replays it last, passes later pages to the creator, and splits layered pages into their
 * image objects. Results are 0 or a code with bit 0x10000000. */
#ifndef FMTLIB_LINEARIZED_PDF_INPROCESS_H
#define FMTLIB_LINEARIZED_PDF_INPROCESS_H

#include <stdint.h>
#include <stdio.h>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf_amf_split.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf_creator.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Input-side states. */
enum {
    FMTLIB_L_PDF_IN_CREATED = 1,
    FMTLIB_L_PDF_IN_READY = 2,
    FMTLIB_L_PDF_IN_FILE = 3,
    FMTLIB_L_PDF_IN_STORING = 5,
    FMTLIB_L_PDF_IN_THROUGH = 6,
    FMTLIB_L_PDF_IN_ZEFRO_FIRST = 7,
    FMTLIB_L_PDF_IN_ZEFRO = 8,
    FMTLIB_L_PDF_IN_PAGE_DONE = 10,
    FMTLIB_L_PDF_IN_FILE_DONE = 11
};

enum { FMTLIB_L_PDF_REPLAY_BLOCK = 10300 };

typedef struct L_PDF_InProcess {
    uint8_t state;
    L_PDF_Creator* creator;
    char dir[FMTLIB_L_PDF_DIR_MAX + 1];
    /* Cancel clears everything from here on. */
    char ocr_copy_path[FMTLIB_L_PDF_PATH_SIZE];
    uint8_t ocr_copy; /* 0 none, 2 the copy is present */
    char image_path[FMTLIB_L_PDF_PATH_SIZE];
    FILE* image_file;
    uint8_t image_state; /* 0 none, 1 open, 2 written and closed */
    int32_t saved_image_count;
    FmtLibAmfSplitter zefro;
    uint8_t replay[FMTLIB_L_PDF_REPLAY_BLOCK];
    FileParam file;
    L_PDF_PageParam page;
    L_PDF_PageImageList images;
} L_PDF_InProcess;

int FmtLib_L_PDF_inProcess_Init(int kind, L_PDF_InProcess** in, FMTLIBPdfAllocator* allocator);
int FmtLib_L_PDF_inProcess_Init2(int kind, L_PDF_InProcess* in, const L_PDF_WorkDir* dir);
int FmtLib_L_PDF_inProcess_FileInit(int kind, L_PDF_InProcess* in, const FileParam* file);
int FmtLib_L_PDF_inProcess_PageInit(int kind, L_PDF_InProcess* in, const L_PDF_PageParam* page);
int FmtLib_L_PDF_inProcess_PageInput(int kind, L_PDF_InProcess* in, const uint8_t* data,
                                     uint32_t length);
int FmtLib_L_PDF_inProcess_PageEnd(int kind, L_PDF_InProcess* in);
int FmtLib_L_PDF_inProcess_FileEnd(int kind, L_PDF_InProcess* in, L_PDF_OutputDesc** output,
                                   L_PDF_AdjustData** adjust);
int FmtLib_L_PDF_inProcess_Cancel(int kind, L_PDF_InProcess* in);
int FmtLib_L_PDF_inProcess_TaskEnd(int kind, L_PDF_InProcess* in, FMTLIBPdfAllocator* allocator);
/* One block of a layered page's objects. */
int FmtLib_L_PDF_inProcess_AMFInput2(int kind, L_PDF_InProcess* in, const uint8_t* data,
                                     uint32_t length);

#ifdef __cplusplus
}
#endif

#endif
