/* Reader of NAVO OCR-text files: a parameter block (version, rotation, character set and
 * language, fonts), then one data record a line (font changes, line feeds, colours, strings). */
#ifndef FMTLIB_NAVO_PARSE_H
#define FMTLIB_NAVO_PARSE_H

#include <stdint.h>
#include <stdio.h>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_common.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct FMTLIBMpFont {
    int32_t index;
    int32_t point_size;
    int32_t font_value1;
    int32_t font_value2;
    int32_t face;      /* face code */
    int32_t direction; /* 0 horizontal, 1 vertical writing */
} FMTLIBMpFont;

enum { FMTLIB_MP_FONTS = 256 };

typedef struct FMTLIBMpParam {
    int32_t rotate;
    int32_t s_value;
    int32_t loaded; /* non-zero: complete and the file's data taken; readers read nothing */
    int32_t version_major;
    int32_t version_minor;
    int32_t char_set; /* 0-4 CP1250-CP1254, 6 SJIS, 7 BIG5, 8 GB2312, 9 EUCKR, 10 UCS2 */
    int32_t language;
    FMTLIBMpFont font[FMTLIB_MP_FONTS];
} FMTLIBMpParam;

/* Reader status. */
enum {
    FMTLIB_NAVO_OK = 0,
    FMTLIB_NAVO_BAD_ARGUMENT = 1,
    FMTLIB_NAVO_FIELD_MISSING = 2,
    FMTLIB_NAVO_BAD_DATA = 3,
    FMTLIB_NAVO_STREAM_ERROR = 4,
    FMTLIB_NAVO_END_OF_FILE = 5
};

enum { FMTLIB_NAVO_CHARSET_UCS2 = 10 };

/* Reads the parameter block from the start of the file; the file position is kept. */
int FmtLibNavoGetParameter(FILE* file, FMTLIBMpParam* param, uint32_t* status);

/* The next data record from the current position; -1 with status 5 at the end of the file. */
int FmtLibNavoGetDataExt(FILE* file, FMTLIBMpParam* param, FMTLIBMpData* data, uint32_t* status);
int FmtLibNavoGetData(FILE* file, FMTLIBMpData* data, uint32_t* status);

/* The face code of a face name given without its double quotes; a null name gives 8. */
int FmtLibNavoConvertFontName(const char* name, int32_t* face);

#ifdef __cplusplus
}
#endif

#endif
