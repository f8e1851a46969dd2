/* Object writers of the linearized writer that every page uses: the stream pipeline (deflate,
 * encryption, literal-string escaping) with its resource choices, the page objects of the
 * second and later pages, image XObjects, the page content stream and the invisible OCR text
 * stream. Results are 0 or a code with bit 0x10000000. */
#ifndef FMTLIB_LINEARIZED_PDF_CREATOR_PARTS_H
#define FMTLIB_LINEARIZED_PDF_CREATOR_PARTS_H

#include <stdint.h>
#include <stdio.h>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_common/fmtlib_navo_parse.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf_creator_disk.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_enc.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_flate.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Data kinds handed to the encryption start. */
enum { FMTLIB_L_PDF_DATA_STRING = 1, FMTLIB_L_PDF_DATA_STREAM = 3 };

enum { FMTLIB_L_PDF_DEFLATE = 12, FMTLIB_L_PDF_BUFFER_SIZE = 20600 };

/* The creator's three buffers, each of FMTLIB_L_PDF_BUFFER_SIZE bytes. */
typedef struct L_PDF_PartsBuffers {
    FMTLIBPdfBuffer work;
    FMTLIBPdfBuffer comp;
    FMTLIBPdfBuffer enc;
} L_PDF_PartsBuffers;

/* What every page writer works on. */
typedef struct L_PDF_PartsContext {
    L_PDF_Disk* disk;
    FMTLIBPdfFlateHdl* flate;
    FMTLIBPdfEncHdl* enc;
    L_PDF_PartsBuffers buffers;
    L_PDF_ObjCounter* counter;
    const FileParam* doc;
    const L_PDF_PageParam* page;
} L_PDF_PartsContext;

/* A stream or string of the object named by the counter: deflated when `comp` is 12,
 * encrypted when `encrypt` is set, otherwise a string (data kind 1) is escaped. */
int FmtLib_L_PDF_Creator_Parts_StreamInit(int kind, FMTLIBPdfFlateHdl* flate, FMTLIBPdfEncHdl* enc,
                                          const L_PDF_ObjCounter* counter, uint32_t data_kind,
                                          int32_t comp, uint32_t encrypt);
/* Converts one block and appends it to the current section; *written is the bytes appended
 * (for an escaped string, the block's length). */
int FmtLib_L_PDF_Creator_Parts_StreamCvt(int kind, L_PDF_Disk* disk, FMTLIBPdfFlateHdl* flate,
                                         FMTLIBPdfEncHdl* enc, uint32_t data_kind,
                                         const FMTLIBPdfBuffer* comp_buf,
                                         const FMTLIBPdfBuffer* enc_buf, int32_t comp,
                                         uint32_t encrypt, const uint8_t* data, uint32_t length,
                                         uint32_t* written);
/* Writes what deflate and encryption still hold. */
int FmtLib_L_PDF_Creator_Parts_StreamEnd(int kind, L_PDF_Disk* disk, FMTLIBPdfFlateHdl* flate,
                                         FMTLIBPdfEncHdl* enc, const FMTLIBPdfBuffer* comp_buf,
                                         const FMTLIBPdfBuffer* enc_buf, int32_t comp,
                                         uint32_t encrypt, uint32_t* written);
/* Start, one conversion and end over one block; *total is the bytes appended. */
int Parts_Stream(int kind, L_PDF_Disk* disk, FMTLIBPdfFlateHdl* flate, FMTLIBPdfEncHdl* enc,
                 const FMTLIBPdfBuffer* comp_buf, const FMTLIBPdfBuffer* enc_buf,
                 const L_PDF_ObjCounter* counter, uint32_t data_kind, int32_t comp,
                 uint32_t encrypt, const uint8_t* data, uint32_t length, int32_t* total);

/* The input escaped as a literal string with a terminating zero byte; the input must hold at
 * least one byte and fewer than the output's capacity. */
int Parts_EscapeSet(int kind, const uint8_t* in, uint32_t in_length, uint8_t* out,
                    uint32_t out_size, uint32_t* out_length);
/* The page's procedure sets /ImageB, /ImageC and /Text. */
int Parts_ProcSetSet(int kind, const L_PDF_PageParam* page, int32_t* image_b, int32_t* image_c,
                     int32_t* text);
/* The character set (font tables) and font width class (1 one-byte, 2 two-byte) of a language
 * bit. */
int Parts_charSetSet(int kind, int32_t lang, uint32_t* char_set, int32_t* font_width);

/* "/ProcSet [ /PDF ... ]" of the page's resources. */
int FmtLib_L_PDF_Creator_Parts_ProcSet(int kind, L_PDF_Disk* disk, const FMTLIBPdfBuffer* work,
                                       const L_PDF_PageParam* page);

/* The page's MediaBox width and height in points, each clamped to 3 to 14400. */
void FmtLib_L_PDF_Creator_Parts_MediaBox(const L_PDF_PageParam* page, double size[2]);

/* Page object of page 2 or later. */
int FmtLib_L_PDF_Creator_Parts_PagesInit(int kind, L_PDF_Disk* disk, const FMTLIBPdfBuffer* work,
                                         L_PDF_ObjCounter* counter, const L_PDF_PageParam* page);
/* Image XObject header and the start of its data stream; type 3 writes nothing. */
int FmtLib_L_PDF_Creator_Parts_ImageInit(int kind, const L_PDF_PartsContext* parts,
                                         const L_PDF_ImageParam* image);
/* End of the image's stream and its length object with `image_bytes` plus the pipeline's
 * end. */
int FmtLib_L_PDF_Creator_Parts_ImageEnd(int kind, const L_PDF_PartsContext* parts,
                                        const L_PDF_ImageParam* image, uint32_t image_bytes);
/* Rotation value, page content stream and, for a page with OCR text, its text stream. The
 * image objects table holds each image entry's first object number. */
int FmtLib_L_PDF_Creator_Parts_PageEnd(int kind, const L_PDF_PartsContext* parts,
                                       const L_PDF_PageImageList* images, const FMTLIBMpParam* navo,
                                       FILE* navo_file, const uint32_t* image_objects);
/* The OCR text stream and its length object from the open OCR-text file. */
int FmtLib_L_PDF_Creator_Parts_OcrText(int kind, const L_PDF_PartsContext* parts,
                                       const FMTLIBMpParam* navo, FILE* navo_file);

#ifdef __cplusplus
}
#endif

#endif
