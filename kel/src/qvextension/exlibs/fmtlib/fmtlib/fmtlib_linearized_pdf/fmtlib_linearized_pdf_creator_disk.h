/* Section files of the linearized writer: every byte of the file is first written to the
 * header, first-page or remaining section ("tmp_HEADER", "tmp_FIRSTPAGE", "tmp_PAGES") with
 * one cross-reference record file ("tmp_XREF"). The layer frames objects, records where each
 * starts, and registers blank fixed-width fields (slots) for the output assembly to fill.
 * Results are 0 (FmtLib_L_Disk_Write: the byte count) or a code with bit 0x10000000. */
#ifndef FMTLIB_LINEARIZED_PDF_CREATOR_DISK_H
#define FMTLIB_LINEARIZED_PDF_CREATOR_DISK_H

#include <stdint.h>
#include <stdio.h>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_enc.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_signer.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Object kinds. With bit 0x100000 a numbered object, with 0x10000 as well a dictionary;
 * otherwise an unnumbered piece. */
enum {
    FMTLIB_L_PDF_NUMBERED = 0x100000,
    FMTLIB_L_PDF_DICTIONARY = 0x10000,

    FMTLIB_L_PDF_KIND_VERSION = 1,
    FMTLIB_L_PDF_KIND_FP_XREF_HEAD = 2,
    FMTLIB_L_PDF_KIND_FP_XREF_ENTRY = 3,
    FMTLIB_L_PDF_KIND_FP_TRAILER = 4,
    FMTLIB_L_PDF_KIND_XREF_HEAD = 5,
    FMTLIB_L_PDF_KIND_XREF_FREE = 6,
    FMTLIB_L_PDF_KIND_XREF_ENTRY = 7,
    FMTLIB_L_PDF_KIND_TRAILER = 8,

    FMTLIB_L_PDF_KIND_LINEARIZED = 0x110001,
    FMTLIB_L_PDF_KIND_HINT = 0x110002,
    FMTLIB_L_PDF_KIND_CATALOG = 0x110003,
    FMTLIB_L_PDF_KIND_FIRST_PAGE = 0x110004,
    FMTLIB_L_PDF_KIND_PAGE = 0x110005,
    FMTLIB_L_PDF_KIND_ENCRYPT = 0x110006,
    FMTLIB_L_PDF_KIND_ACROFORM = 0x110007,
    FMTLIB_L_PDF_KIND_SIG_ANNOT = 0x110008,
    FMTLIB_L_PDF_KIND_SIGNATURE = 0x110009,
    FMTLIB_L_PDF_KIND_IMAGE = 0x11000A,
    FMTLIB_L_PDF_KIND_PAGE_TREE = 0x11000B,
    FMTLIB_L_PDF_KIND_OUTPUT_INTENT = 0x11000C,
    FMTLIB_L_PDF_KIND_ICC = 0x11000D,
    FMTLIB_L_PDF_KIND_METADATA = 0x11000E,
    FMTLIB_L_PDF_KIND_INFO = 0x11000F,
    FMTLIB_L_PDF_KIND_CONTENT = 0x110010,
    FMTLIB_L_PDF_KIND_OCR_TEXT = 0x110011,
    FMTLIB_L_PDF_KIND_FONT = 0x110012,
    FMTLIB_L_PDF_KIND_FONT_VERTICAL = 0x110013,
    FMTLIB_L_PDF_KIND_TO_UNICODE = 0x110014,
    FMTLIB_L_PDF_KIND_CID_FONT = 0x110015,
    FMTLIB_L_PDF_KIND_FONT_DESCRIPTOR = 0x110016,
    FMTLIB_L_PDF_KIND_FONT_FILE = 0x110017,
    FMTLIB_L_PDF_KIND_ROTATE = 0x100002,
    FMTLIB_L_PDF_KIND_IMAGE_LENGTH = 0x100003,
    FMTLIB_L_PDF_KIND_CONTENT_LENGTH = 0x100004,
    FMTLIB_L_PDF_KIND_OCR_LENGTH = 0x100005,
    FMTLIB_L_PDF_KIND_METADATA_LENGTH = 0x100006,
    FMTLIB_L_PDF_KIND_ANNOTS = 0x100007,
    FMTLIB_L_PDF_KIND_TO_UNICODE_LENGTH = 0x100008,
    FMTLIB_L_PDF_KIND_FONT_FILE_LENGTH = 0x100009
};

/* Context states. */
enum {
    FMTLIB_L_PDF_DISK_CREATED = 1,
    FMTLIB_L_PDF_DISK_READY = 2,
    FMTLIB_L_PDF_DISK_FILE = 3,
    FMTLIB_L_PDF_DISK_COMPLETE = 4,
    FMTLIB_L_PDF_DISK_FIRST_PAGE = 5,
    FMTLIB_L_PDF_DISK_FIRST_PAGE_DONE = 6,
    FMTLIB_L_PDF_DISK_PAGE = 7,
    FMTLIB_L_PDF_DISK_PAGE_DONE = 8,
    FMTLIB_L_PDF_DISK_TRAILER = 9,
    FMTLIB_L_PDF_DISK_TRAILER_DONE = 10,
    FMTLIB_L_PDF_DISK_HEADER = 11,
    FMTLIB_L_PDF_DISK_HEADER_DONE = 12,
    FMTLIB_L_PDF_DISK_HINT = 13,
    FMTLIB_L_PDF_DISK_HINT_DONE = 14
};

enum { FMTLIB_L_PDF_SLOTS = 27 };

/* A blank field: its place in its section, its width (0: never registered), the value or
 * values it is filled with and, for the signature dictionary, the bytes to copy in. */
typedef struct L_PDF_Slot {
    uint32_t position;
    uint32_t width;
    uint32_t value;
    uint32_t value2;
    const uint8_t* data;
} L_PDF_Slot;

/* Slots 1 and 2 per page (page number - 1), slots 20 and 21 as lists; slot 22 lives in the
 * cross-reference file; every other slot is one record of `single`. */
typedef struct L_PDF_SlotTable {
    L_PDF_Slot single[FMTLIB_L_PDF_SLOTS];
    L_PDF_Slot parent[FMTLIB_L_PDF_PAGE_MAX];
    L_PDF_Slot font[FMTLIB_L_PDF_PAGE_MAX];
    L_PDF_Slot image[FMTLIB_L_PDF_FP_OBJECT_MAX];
    uint32_t image_count;    /* /Im fields registered */
    uint32_t image_captured; /* first-page images whose number was taken */
    L_PDF_Slot xref[FMTLIB_L_PDF_FP_OBJECT_MAX];
    uint32_t xref_count; /* first-page cross-reference fields registered */
} L_PDF_SlotTable;

/* A record of "tmp_XREF", three machine-order words. */
typedef struct L_PDF_XrefRecord {
    uint32_t offset;   /* the object's header line in the remaining section */
    uint32_t position; /* its main cross-reference entry field; 0 until written */
    uint32_t width;
} L_PDF_XrefRecord;

/* The OCR fonts of the first-page section: a Type1 font with its ToUnicode stream and length,
 * or a Type0 pair with their CIDFont and descriptor. */
/* An embedded single-byte font: font, ToUnicode and its length, descriptor, program and its
 * length. */
enum { FMTLIB_L_PDF_FP_FONT_MAX = 6 };

/* What the hint writer reads, in its order. */
typedef struct L_PDF_HintData {
    uint32_t hint_offset;
    uint32_t first_page_offset;
    uint32_t fp_length_max;
    uint32_t fp_length_min;
    uint32_t fp_count;
    uint32_t fp_length[FMTLIB_L_PDF_FP_OBJECT_MAX];
    uint32_t page_length_max;
    uint32_t page_length_min;
    uint32_t page_objects_max;
    uint32_t page_objects_min;
    uint32_t page_length[FMTLIB_L_PDF_PAGE_MAX];
    uint32_t page_objects[FMTLIB_L_PDF_PAGE_MAX];
    uint32_t info_number;
    uint32_t info_offset;
    uint32_t info_length;
    /* Later pages' /F0 names the first page's fonts: shared objects of those pages. */
    uint32_t fp_font_count;
    uint32_t fp_font[FMTLIB_L_PDF_FP_FONT_MAX]; /* places among the fp_length objects */
    uint8_t page_fonts[FMTLIB_L_PDF_PAGE_MAX];  /* 1: the page refers to the fonts */
} L_PDF_HintData;

/* The three sections in file order, with their lengths. */
typedef struct L_PDF_OutputDesc {
    char header_path[FMTLIB_L_PDF_PATH_SIZE];
    uint32_t header_length;
    char firstpage_path[FMTLIB_L_PDF_PATH_SIZE];
    uint32_t firstpage_length;
    char pages_path[FMTLIB_L_PDF_PATH_SIZE];
    uint32_t pages_length;
} L_PDF_OutputDesc;

/* What the output assembly fills the slots from. */
typedef struct L_PDF_AdjustData {
    L_PDF_SlotTable slots;
    uint32_t base_offset; /* of the remaining section in the file: H + F */
    uint32_t xref_count;  /* records in the cross-reference file */
    char xref_path[FMTLIB_L_PDF_PATH_SIZE];
    FMTLIBPdfEncHdl* enc;
    FMTLIBPdfSignerParam_t* sig;
    uint32_t sig_number;
} L_PDF_AdjustData;

enum { FMTLIB_L_PDF_FILE_NEVER = 0, FMTLIB_L_PDF_FILE_OPEN = 1, FMTLIB_L_PDF_FILE_CLOSED = 3 };

typedef struct L_PDF_DiskFile {
    char path[FMTLIB_L_PDF_PATH_SIZE];
    FILE* fp;
    uint8_t state;
    uint32_t length; /* bytes written; not kept for the cross-reference file */
} L_PDF_DiskFile;

/* Places of first-page range objects. */
enum { FMTLIB_L_PDF_IN_FIRST_PAGE = 5, FMTLIB_L_PDF_IN_HEADER = 11 };

/* Numbers and offsets recorded while writing; the first page's offset and the document
 * information's number, offset and length are kept in the hint data. */
typedef struct L_PDF_DiskNumbers {
    uint32_t first_number; /* the linearization dictionary's: first of the first-page range */
    uint32_t fp_table_offset;
    uint32_t main_table_offset;
    uint32_t free_entry_offset;
    uint32_t hint_offset;
    uint32_t hint_length;
    uint32_t first_page_number;
    uint32_t encrypt_number;
    uint32_t catalog_number;
    uint32_t sig_number;
    uint32_t object_start;
    uint32_t page_start_offset;
    uint32_t page_start_number;
    int32_t later_font_lang; /* the OCR language of the first later page with OCR text */
    int32_t first_font_lang; /* page 1's OCR language (0: none), set before the trailer */
} L_PDF_DiskNumbers;

typedef struct L_PDF_Disk {
    uint8_t state;
    char dir[FMTLIB_L_PDF_DIR_MAX + 1];
    /* Cancel clears everything from here on. */
    uint8_t stream_state; /* 0 none, 1 inside a stream, 2 just ended */
    FileParam file;
    L_PDF_PageParam page;
    int32_t total; /* bytes of all three sections */
    L_PDF_DiskFile header;
    L_PDF_DiskFile firstpage;
    L_PDF_DiskFile pages;
    L_PDF_DiskFile xref;
    uint8_t fp_place[FMTLIB_L_PDF_FP_OBJECT_MAX];
    L_PDF_AdjustData adjust;
    L_PDF_HintData hint;
    L_PDF_DiskNumbers numbers;
    L_PDF_OutputDesc output;
} L_PDF_Disk;

int FmtLib_L_PDF_Disk_Init(int kind, L_PDF_Disk** disk, FMTLIBPdfAllocator* allocator);
int FmtLib_L_PDF_Disk_Init2(int kind, L_PDF_Disk* disk, const char* dir);
int FmtLib_L_PDF_Disk_FileInit(int kind, L_PDF_Disk* disk, const FileParam* file);
int FmtLib_L_PDF_Disk_PagesInit(int kind, L_PDF_Disk* disk, const L_PDF_PageParam* page,
                                const L_PDF_ObjCounter* counter);
int FmtLib_L_PDF_Disk_PageEnd(int kind, L_PDF_Disk* disk, const L_PDF_ObjCounter* counter);
int FmtLib_L_PDF_Disk_TrailerInit(int kind, L_PDF_Disk* disk);
int FmtLib_L_PDF_Disk_TrailerEnd(int kind, L_PDF_Disk* disk);
int FmtLib_L_PDF_Disk_FirstPageInit(int kind, L_PDF_Disk* disk, const L_PDF_PageParam* page,
                                    const L_PDF_ObjCounter* counter);
int FmtLib_L_PDF_Disk_HeaderInit(int kind, L_PDF_Disk* disk);
int FmtLib_L_PDF_Disk_HintInit(int kind, L_PDF_Disk* disk, L_PDF_HintData** hint);
int FmtLib_L_PDF_Disk_HintEnd(int kind, L_PDF_Disk* disk, L_PDF_HintData** hint,
                              uint32_t stream_length, uint32_t shared_offset, uint32_t shared_end,
                              uint32_t info_offset);
int FmtLib_L_PDF_Disk_HeaderEnd(int kind, L_PDF_Disk* disk);
int FmtLib_L_PDF_Disk_FileEnd(int kind, L_PDF_Disk* disk, L_PDF_OutputDesc** output,
                              L_PDF_AdjustData** adjust, FMTLIBPdfEncHdl* enc,
                              FMTLIBPdfSignerParam_t* sig);
/* Closes every section file, deletes each that was ever opened, and clears the context. */
int FmtLib_L_PDF_Disk_Cancel(int kind, L_PDF_Disk* disk);
int FmtLib_L_PDF_Disk_TaskEnd(int kind, L_PDF_Disk* disk, FMTLIBPdfAllocator* allocator);

/* Object framing: the header line (and "<<" for a dictionary) at the start, ">>" unless a
 * stream closed the dictionary, "endobj" and the counter's advance at the end. */
int FmtLib_L_PDF_Disk_ObjectStart(int kind, L_PDF_Disk* disk, uint32_t object_kind,
                                  L_PDF_ObjCounter* counter);
int FmtLib_L_PDF_Disk_ObjectEnd(int kind, L_PDF_Disk* disk, uint32_t object_kind,
                                L_PDF_ObjCounter* counter);
int FmtLib_L_PDF_Disk_StreamStart(int kind, L_PDF_Disk* disk);
int FmtLib_L_PDF_Disk_StreamEnd(int kind, L_PDF_Disk* disk);
int FmtLib_L_PDF_Disk_WriteString(int kind, L_PDF_Disk* disk, const char* text);
int FmtLib_L_PDF_Disk_WriteData(int kind, L_PDF_Disk* disk, const uint8_t* data, uint32_t count);
/* Writes `text`, whose bytes from `offset` on are a blank field of `width`, and registers the
 * field under `slot` (0 to 26). */
int FmtLib_L_PDF_Disk_WriteUnknownString(int kind, L_PDF_Disk* disk, const char* text,
                                         uint32_t offset, uint32_t width, uint32_t slot);
/* The current section's file and length counter. */
int FmtLib_L_Disk_getFile(int kind, L_PDF_Disk* disk, FILE** file, uint32_t** length);
int FmtLib_L_Disk_Write(int kind, L_PDF_Disk* disk, const void* bytes, uint32_t count, FILE* file);

#ifdef __cplusplus
}
#endif

#endif
