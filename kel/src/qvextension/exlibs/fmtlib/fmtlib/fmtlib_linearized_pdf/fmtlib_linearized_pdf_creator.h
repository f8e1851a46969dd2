/* The creator: drives the object writers page by page and orders the work on the section
 * files (later pages, then the trailer section and page 1, then the header section). Results
 * are 0 or a code with bit 0x10000000. */
#ifndef FMTLIB_LINEARIZED_PDF_CREATOR_H
#define FMTLIB_LINEARIZED_PDF_CREATOR_H

#include <stdint.h>
#include <stdio.h>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf_creator_parts_doc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Creator states. */
enum {
    FMTLIB_L_PDF_CR_CREATED = 1,
    FMTLIB_L_PDF_CR_READY = 2,
    FMTLIB_L_PDF_CR_FILE = 3,
    FMTLIB_L_PDF_CR_PAGE = 4,
    FMTLIB_L_PDF_CR_IMAGE = 5,
    FMTLIB_L_PDF_CR_IMAGE_DATA = 6,
    FMTLIB_L_PDF_CR_IMAGE_DONE = 7,
    FMTLIB_L_PDF_CR_PAGE_DONE = 8,
    FMTLIB_L_PDF_CR_FILE_DONE = 9
};

/* The work-directory record. */
typedef struct L_PDF_WorkDir {
    int32_t instance;
    const char* dir;
} L_PDF_WorkDir;

typedef struct L_PDF_Creator {
    uint8_t state;
    L_PDF_Disk* disk;
    FMTLIBPdfFlateHdl* flate;
    FMTLIBPdfEncHdl* enc;
    FMTLIBPdfSignerParam_t* sig;
    L_PDF_PartsBuffers buffers;
    /* The trailer section's work tables. */
    L_PDF_CustomName* names;
    L_PDF_CustomValue* values;
    uint8_t* name_prefix;
    uint32_t* name_lengths;
    uint8_t* value_prefix;
    uint32_t* value_lengths;
    /* Cancel clears everything from here on. */
    L_PDF_ObjCounter counter;
    uint16_t version; /* low byte major, high byte minor */
    FILE* navo;
    uint8_t navo_state; /* 0 none, 1 open, 2 present on disk */
    uint8_t file_id[16];
    uint32_t first_objects[FMTLIB_L_PDF_PAGE_MAX];
    uint32_t fp_start;
    uint32_t fp_count;
    uint32_t page_tree;
    uint32_t info;
    uint32_t hint_length;
    uint32_t hint_shared;
    uint32_t hint_shared_end;
    uint32_t hint_info;
    FileParam doc;
    L_PDF_PageParam page;
    L_PDF_ImageParam image;
    FMTLIBMpParam navo_param;
    uint32_t image_objects[FMTLIB_L_PDF_IMAGE_MAX];
    uint32_t image_count;
    uint32_t image_bytes;
} L_PDF_Creator;

int FmtLib_L_PDF_Creator_Init(int kind, L_PDF_Creator** creator, FMTLIBPdfAllocator* allocator);
int FmtLib_L_PDF_Creator_Init2(int kind, L_PDF_Creator* creator, const L_PDF_WorkDir* dir);
int FmtLib_L_PDF_Creator_FileInit(int kind, L_PDF_Creator* creator, const FileParam* file);
int FmtLib_L_PDF_Creator_PageInit(int kind, L_PDF_Creator* creator, const L_PDF_PageParam* page);
int FmtLib_L_PDF_Creator_ImageInit(int kind, L_PDF_Creator* creator, const L_PDF_ImageParam* image);
int FmtLib_L_PDF_Creator_ImageInput(int kind, L_PDF_Creator* creator, const uint8_t* data,
                                    uint32_t length);
int FmtLib_L_PDF_Creator_ImageEnd(int kind, L_PDF_Creator* creator);
int FmtLib_L_PDF_Creator_PageEnd(int kind, L_PDF_Creator* creator,
                                 const L_PDF_PageImageList* images);
/* Writes the header section; the output description and adjustment data stay the section
 * files' until their cancel. */
int FmtLib_L_PDF_Creator_FileEnd(int kind, L_PDF_Creator* creator, L_PDF_OutputDesc** output,
                                 L_PDF_AdjustData** adjust);
int FmtLib_L_PDF_Creator_Cancel(int kind, L_PDF_Creator* creator);
int FmtLib_L_PDF_Creator_TaskEnd(int kind, L_PDF_Creator* creator, FMTLIBPdfAllocator* allocator);

#ifdef __cplusplus
}
#endif

#endif
