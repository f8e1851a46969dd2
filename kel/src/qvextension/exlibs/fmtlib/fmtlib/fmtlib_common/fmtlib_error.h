/* Diagnostics of the format library. Every failure composes its text here: a position line
 * and the message, formatted into a local buffer and dropped. Nothing is written anywhere; a
 * failure reaches callers only through its result code. */
#ifndef FMTLIB_ERROR_H
#define FMTLIB_ERROR_H

#include <stdarg.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define FMTLIB_PRINTF(f, a) __attribute__((format(printf, f, a)))

enum {
    FMTLIB_KIND_FMTLIB = 7, /* the library's own error lines */
    FMTLIB_KIND_RUVLIB = 8  /* the error lines of the second client library */
};

void Fmt_Print(const char* format, ...) FMTLIB_PRINTF(1, 2);
void Fmt_Fmtlib_Error(const char* format, ...) FMTLIB_PRINTF(1, 2);
void Ruv_Fmtlib_Error(const char* format, ...) FMTLIB_PRINTF(1, 2);
void Fmt_Syslog(int tag, const char* format, ...) FMTLIB_PRINTF(2, 3);
void Fmt_PrintSyslog(int tag, const char* format, ...) FMTLIB_PRINTF(2, 3);
void Fmtco_Error(int tag, const char* format, ...) FMTLIB_PRINTF(2, 3);

/* Composes a tag (may be null) and the formatted message, cut to 179 characters, into `out`
 * of `size` bytes; returns the length composed. Every diagnostic above is this and a drop. */
size_t FmtLib_ComposeLine(char* out, size_t size, const char* tag, const char* format, va_list args)
    FMTLIB_PRINTF(4, 0);

/* A module's failure: for caller kind 7 or 8 the position line "[$ FMTL_<module> $] ..." or
 * "[$ RUV_<module> $] ..." and the message; for other kinds, when `plain_tag` is given, that
 * line and the message as plain lines, otherwise nothing. */
void FmtLib_Report(int kind, const char* module, const char* plain_tag, int line, const char* file,
                   const char* format, ...) FMTLIB_PRINTF(6, 7);

#ifdef __cplusplus
}
#endif

/* A failure of a module with no plain line for other caller kinds. */
#define FMTLIB_REPORT(kind, module, path, ...) \
    FmtLib_Report((kind), (module), NULL, __LINE__, (path), __VA_ARGS__)

#endif
