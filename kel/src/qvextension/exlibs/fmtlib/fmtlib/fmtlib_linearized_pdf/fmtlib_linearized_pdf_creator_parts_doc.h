/* The document-level sections of a linearized file: the first page's document objects, the
 * trailer section with its text conversions, the header section and the primary hint stream.
 * Every value known only later is written as a registered blank field. Results are 0 or a
 * code with bit 0x10000000. */
#ifndef FMTLIB_LINEARIZED_PDF_CREATOR_PARTS_DOC_H
#define FMTLIB_LINEARIZED_PDF_CREATOR_PARTS_DOC_H

#include <stdint.h>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf_creator_parts.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_signer.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The creator's trailer work tables and the text forms of the information fields. */
enum {
    FMTLIB_L_PDF_CUSTOM_MAX = 100,
    FMTLIB_L_PDF_CUSTOM_NAME_SIZE = 4096,
    FMTLIB_L_PDF_CUSTOM_VALUE_SIZE = 12300,
    FMTLIB_L_PDF_META_FORM_SIZE = 6150,
    FMTLIB_L_PDF_META_LIMIT = 2050,      /* bytes refused in an information field */
    FMTLIB_L_PDF_CUSTOM_NAME_LIMIT = 512 /* bytes refused in a custom name */
};

typedef char L_PDF_CustomName[FMTLIB_L_PDF_CUSTOM_NAME_SIZE];
typedef char L_PDF_CustomValue[FMTLIB_L_PDF_CUSTOM_VALUE_SIZE];

/* An information field in its two forms: the byte-order mark 0xFE 0xFF and UTF-16BE, and
 * UTF-8 for the XMP packet. */
typedef struct L_PDF_MetaText {
    uint8_t info[FMTLIB_L_PDF_META_FORM_SIZE];
    uint32_t info_length;
    char xmp[FMTLIB_L_PDF_META_FORM_SIZE];
    uint32_t xmp_length;
} L_PDF_MetaText;

/* The four string setters of `author`, `keywords`, `title` and `subject`: a null or empty
 * field gives the mark alone; 2050 bytes or more, character sets 5, 6 and unknown ones, and a
 * failed conversion give 0x10001008. */
int Parts_StringSet(int kind, const void* text, int32_t char_set, L_PDF_MetaText* out);
int Parts_KeywordStringSet(int kind, const void* text, int32_t char_set, L_PDF_MetaText* out);
int Parts_TitleStringSet(int kind, const void* text, int32_t char_set, L_PDF_MetaText* out);
int Parts_SubtitleStringSet(int kind, const void* text, int32_t char_set, L_PDF_MetaText* out);
/* A custom name as "/" and "#xx" per UTF-8 byte; a custom value as "FEFF" and four hexadecimal
 * digits per UTF-16 unit. The prefix length is that of "/" or "FEFF", the length that of the
 * rest. */
int Parts_CustomNameStringSet(int kind, const void* name, int32_t char_set, char* block,
                              uint8_t* prefix_length, uint32_t* length);
int Parts_CustomValStringSet(int kind, const void* value, int32_t char_set, char* block,
                             uint8_t* prefix_length, uint32_t* length);

/* Page tree, output intent with its ICC profile, XMP metadata, document information, main
 * cross-reference table and trailer, after the later pages in the remaining section. Every text
 * is converted, and the XMP packet measured, before the first byte is written. `first_objects`
 * holds the first object of page k + 1 at index k. */
int FmtLib_L_PDF_Creator_Parts_Trailer(int kind, L_PDF_Disk* disk, FMTLIBPdfFlateHdl* flate,
                                       FMTLIBPdfEncHdl* enc, const FMTLIBPdfBuffer* work,
                                       const FMTLIBPdfBuffer* comp, const FMTLIBPdfBuffer* enc_buf,
                                       L_PDF_ObjCounter* counter, const FileParam* doc,
                                       const uint32_t* first_objects, uint32_t* page_tree,
                                       uint32_t* info, L_PDF_CustomName* names,
                                       uint8_t* name_prefix, uint32_t* name_lengths,
                                       L_PDF_CustomValue* values, uint8_t* value_prefix,
                                       uint32_t* value_lengths);

/* Encryption dictionary, catalog, interactive form, page 1's page object, annotation array,
 * signature widget and signature dictionary, and the OCR text fonts, into the first-page
 * section. */
int FmtLib_L_PDF_Creator_Parts_FirstPageInit(int kind, L_PDF_Disk* disk, FMTLIBPdfFlateHdl* flate,
                                             FMTLIBPdfEncHdl* enc, FMTLIBPdfSignerParam_t* sig,
                                             const FMTLIBPdfBuffer* work,
                                             const FMTLIBPdfBuffer* comp,
                                             const FMTLIBPdfBuffer* enc_buf,
                                             L_PDF_ObjCounter* counter, const FileParam* doc,
                                             const L_PDF_PageParam* page, uint32_t page_tree);

/* Version and binary comment lines, the linearization dictionary, the first-page
 * cross-reference section of `fp_count` + 1 entries from `first_number` on, and the first-page
 * trailer. `version`: low byte major, high byte minor. */
int FmtLib_L_PDF_Creator_Parts_Header(int kind, L_PDF_Disk* disk, FMTLIBPdfFlateHdl* flate,
                                      FMTLIBPdfEncHdl* enc, const FMTLIBPdfBuffer* work,
                                      L_PDF_ObjCounter* counter, const FileParam* doc,
                                      uint16_t version, const uint8_t file_id[16],
                                      uint32_t first_number, uint32_t fp_count, uint32_t info);

/* The primary hint stream: page offset, shared object and information dictionary hint tables,
 * deflated and encrypted with the document. The four outputs are the stream's length and the
 * offsets of the shared table, of its end and of the information table. */
int FmtLib_L_PDF_Creator_Parts_Hint(int kind, L_PDF_Disk* disk, FMTLIBPdfFlateHdl* flate,
                                    FMTLIBPdfEncHdl* enc, const FMTLIBPdfBuffer* work,
                                    const FMTLIBPdfBuffer* comp, const FMTLIBPdfBuffer* enc_buf,
                                    L_PDF_ObjCounter* counter, const FileParam* doc,
                                    const L_PDF_HintData* hint, uint32_t* stream_length,
                                    uint32_t* shared_offset, uint32_t* shared_end,
                                    uint32_t* info_offset);

#ifdef __cplusplus
}
#endif

#endif
