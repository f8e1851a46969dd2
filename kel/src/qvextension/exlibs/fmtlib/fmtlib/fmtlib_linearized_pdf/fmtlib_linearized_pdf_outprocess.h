/* The output side: reads the header, first-page and remaining sections in chunks, fills every
 * blank field lying in a chunk and hands the chunk out; for a signed file a first pass feeds
 * the finished bytes to the signature digest. Results are 0, 1 or 2, or a code with bit
 * 0x10000000. */
#ifndef FMTLIB_LINEARIZED_PDF_OUTPROCESS_H
#define FMTLIB_LINEARIZED_PDF_OUTPROCESS_H

#include <stdint.h>
#include <stdio.h>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf_creator_disk.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    FMTLIB_L_PDF_OUT_CREATED = 1,
    FMTLIB_L_PDF_OUT_READY = 2,
    FMTLIB_L_PDF_OUT_FILE = 3,
    FMTLIB_L_PDF_OUT_PREPARED = 4,
    FMTLIB_L_PDF_OUT_HEADER = 5,
    FMTLIB_L_PDF_OUT_FIRST_PAGE = 6,
    FMTLIB_L_PDF_OUT_PAGES = 7,
    FMTLIB_L_PDF_OUT_COMPLETE = 8
};

enum {
    FMTLIB_L_PDF_CHUNK = 0x18000,
    FMTLIB_L_PDF_OUT_BUFFER = 2 * FMTLIB_L_PDF_CHUNK,
    FMTLIB_L_PDF_SIG_BUFFER = 30000
};

/* The four files read: header, first-page and remaining sections, cross-reference records. */
enum {
    FMTLIB_L_PDF_READ_HEADER,
    FMTLIB_L_PDF_READ_FIRST_PAGE,
    FMTLIB_L_PDF_READ_PAGES,
    FMTLIB_L_PDF_READ_XREF,
    FMTLIB_L_PDF_READ_FILES
};

typedef struct L_PDF_ReadFile {
    FILE* fp;
    uint8_t state; /* 0 not opened, 1 open, 2 read to the end and closed */
} L_PDF_ReadFile;

typedef struct L_PDF_OutWalk {
    uint32_t fp_xref; /* next slot-21 entry */
    uint32_t image;   /* next slot-20 entry */
    uint32_t parent;  /* next page for slot 1 (index) */
    uint32_t font;    /* next page for slot 2 (index) */
    uint32_t xref_consumed;
    uint8_t xref_pending; /* `xref` is read and not yet filled */
    L_PDF_XrefRecord xref;
} L_PDF_OutWalk;

typedef struct L_PDF_OutProcess {
    uint8_t state;
    char dir[FMTLIB_L_PDF_DIR_MAX + 1];
    uint8_t buffer[FMTLIB_L_PDF_OUT_BUFFER];
    uint8_t sig_buffer[FMTLIB_L_PDF_SIG_BUFFER];
    /* Cancel clears everything from here on. */
    FileParam file;
    const L_PDF_OutputDesc* output;
    L_PDF_AdjustData* adjust;
    L_PDF_ReadFile files[FMTLIB_L_PDF_READ_FILES];
    uint32_t handed[3];
    int32_t sig_phase;
    uint32_t sig_first_length;
    uint32_t fp_digested;
    L_PDF_OutWalk walk;
} L_PDF_OutProcess;

int FmtLib_L_PDF_outProcess_Init(int kind, L_PDF_OutProcess** out, FMTLIBPdfAllocator* allocator);
int FmtLib_L_PDF_outProcess_Init2(int kind, L_PDF_OutProcess* out, const char* dir);
int FmtLib_L_PDF_outProcess_FileInit(int kind, L_PDF_OutProcess* out, const FileParam* file);
int FmtLib_L_PDF_outProcess_OutputInit(int kind, L_PDF_OutProcess* out,
                                       const L_PDF_OutputDesc* output, L_PDF_AdjustData* adjust);
/* 1 with the next block, 2 once the file is complete. */
int FmtLib_L_PDF_outProcess_OutputData(int kind, L_PDF_OutProcess* out, const uint8_t** block,
                                       uint32_t* length);
/* 1 after digesting one block, 2 once the signature is placed. */
int FmtLib_L_PDF_outProcess_SigData(int kind, L_PDF_OutProcess* out);
/* Fills the field of `slot` when it lies in the chunk of `*chunk_length` bytes from section
 * offset `chunk_start` held in `buffer`: 1 filled, 2 not in this chunk or not registered. A
 * field running past the chunk's end lengthens it, its bytes skipped in `section`. */
int FmtLib_L_PDF_outProcess_OutputData_Adjust(int kind, const L_PDF_Slot* slot, uint32_t fill_type,
                                              FILE* section, uint32_t chunk_start,
                                              uint32_t* chunk_length, uint8_t* buffer);
/* The next cross-reference record, its offset moved by `base`. */
int FmtLib_L_PDF_outProcess_OutputData_Read_Xref(int kind, L_PDF_XrefRecord* record, uint32_t base,
                                                 FILE* xref);
int FmtLib_L_PDF_outProcess_Cancel(int kind, L_PDF_OutProcess* out);
int FmtLib_L_PDF_outProcess_TaskEnd(int kind, L_PDF_OutProcess* out, FMTLIBPdfAllocator* allocator);

#ifdef __cplusplus
}
#endif

#endif
