/* Text conversions between the library's character sets, big-endian UTF-16 ("UCS-2" in the
 * names) and UTF-8. Results: 0 success, -1 failure; the output record's length is set. */
#ifndef FMTLIB_STR_H
#define FMTLIB_STR_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A view of a text buffer; it never owns the text. */
typedef struct FmtLibStr {
    char* text;
    uint16_t length;   /* bytes in use */
    uint16_t capacity; /* bytes of room */
} FmtLibStr;

/* Character-set codes of the library. */
enum {
    FMTLIB_CHARSET_CP1250 = 0,
    FMTLIB_CHARSET_CP1251 = 1,
    FMTLIB_CHARSET_CP1252 = 2,
    FMTLIB_CHARSET_CP1253 = 3,
    FMTLIB_CHARSET_CP1254 = 4,
    FMTLIB_CHARSET_SJIS = 7,
    FMTLIB_CHARSET_EUCKR = 8,
    FMTLIB_CHARSET_GB18030 = 9,
    FMTLIB_CHARSET_BIG5 = 10,
    FMTLIB_CHARSET_UCS2 = 11,
    FMTLIB_CHARSET_UTF8 = 12
};

int FmtLibStr_Make(FmtLibStr* str, char* buffer, uint16_t capacity);
int FmtLibStr_AppendChr(FmtLibStr* str, char c);

/* The NUL-terminated input, at most `length` characters of it and at most 1024, decoded from
 * the character set of the name into UTF-16BE with two zero bytes behind. An output capacity
 * of 0 only measures: the length becomes the byte count the whole input would take. */
int FmtLibStr_CvtCp1250ToUcs(const FmtLibStr* in, FmtLibStr* out);
int FmtLibStr_CvtCp1251ToUcs(const FmtLibStr* in, FmtLibStr* out);
int FmtLibStr_CvtCp1252ToUcs(const FmtLibStr* in, FmtLibStr* out);
int FmtLibStr_CvtCp1253ToUcs(const FmtLibStr* in, FmtLibStr* out);
int FmtLibStr_CvtCp1254ToUcs(const FmtLibStr* in, FmtLibStr* out);
int FmtLibStr_CvtShiftJis2Ucs(const FmtLibStr* in, FmtLibStr* out);
int FmtLibStr_CvtGb18030ToUcs(const FmtLibStr* in, FmtLibStr* out);
int FmtLibStr_CvtEucKr2Ucs(const FmtLibStr* in, FmtLibStr* out);
int FmtLibStr_CvtBigFive2Ucs(const FmtLibStr* in, FmtLibStr* out);
int FmtLibStr_CvtUtf2Ucs(const FmtLibStr* in, FmtLibStr* out);

/* `length` bytes of UTF-16BE to NUL-terminated UTF-8. */
int FmtLibStr_CvtUcs2Utf(const FmtLibStr* in, FmtLibStr* out);

/* Codes 0 to 4, 7 to 10 and 12; the input must have a length and a capacity. */
int FmtLibStr_CvtStr2Ucs(int code, const FmtLibStr* in, FmtLibStr* out);

/* Any code of the library to UTF-8; code 11 takes the input as UTF-16BE. */
int FmtLibStr_CvtStr2Utf(int code, const FmtLibStr* in, FmtLibStr* out);

#ifdef __cplusplus
}
#endif

#endif
