/* Small PDF helpers: the document and metadata dates, matrix concatenation, packed colour
 * conversions, literal-string escaping and the security back end's result mapping. */
#ifndef FMTLIB_PDF_UTIL_H
#define FMTLIB_PDF_UTIL_H

#include <stdint.h>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Colour codes of packed three-byte colours (first component in the lowest byte). */
enum { FMTLIB_PDF_CS_RGB = 0x30001, FMTLIB_PDF_CS_YCC = 0x30004 };

enum { FMTLIB_PDF_DATE_SIZE = 24, FMTLIB_PDF_ISO_DATE_SIZE = 26, FMTLIB_PDF_TZ_LIMIT = 2460 };

/* "D:YYYYMMDDHHmmSS+HH'mm'" and "YYYY-MM-DDTHH:mm:SS+HH:mm" of the record's time and offset;
 * 0, -103 or -123. */
int FmtLibPdfUtilTm2PdfDate(int kind, const FMTLIBTime* time, char* dest, int32_t size);
int FmtLibPdfUtilTm2IsoDate(int kind, const FMTLIBTime* time, char* dest, int32_t size);

/* result = a x b for matrices [a b c d e f]; the result may be one of the inputs. */
void FmtLibPdfUtilMultiplyCTM(int kind, const double a[6], const double b[6], double result[6]);

void FmtLibPdfUtilAbcToDoubleRgb(int kind, double* red, double* green, double* blue,
                                 uint32_t colour, int32_t colour_space);
void FmtLibPdfUtilYccToRgb(int kind, uint8_t* red, uint8_t* green, uint8_t* blue, uint32_t colour);
void FmtLibPdfUtilRgbToXyz(int kind, double* x, double* y, double* z, uint32_t colour);

/* Escapes the source for a PDF literal string and adds a zero byte; returns the bytes written
 * before it, or -1 when they and the zero do not fit. */
int FmtLibPdfUtilEscape(int kind, uint8_t* dest, int32_t dest_size, const uint8_t* src,
                        int32_t src_length);

/* The back end's result as the library's internal number. */
int FmtLibPdfUtilCvtSecLibErr(int kind, int32_t result);

#ifdef __cplusplus
}
#endif

#endif
