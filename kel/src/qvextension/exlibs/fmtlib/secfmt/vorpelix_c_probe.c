/* Calls the image library's C entry points from C; exits non-zero on the first mismatch. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_util.h"
#include "kel/src/qvextension/exlibs/fmtlib/secfmt/secfmt.h"

static int failures = 0;

static void expect(int ok, const char* what) {
    if (!ok) {
        fprintf(stderr, "vorpelix_c_probe: %s\n", what);
        ++failures;
    }
}

int main(void) {
    FMTLIBTime t;
    char date[32];
    const uint8_t src[] = {'a', '(', 'b', ')', '\\', 'c'};
    uint8_t escaped[16];

    expect(SecFmtStartHash(33) == -1, "SecFmtStartHash(33) is not -1");
    expect(SecFmtGetPKCS7SignedDataSize(NULL, 33, 1, 0, 0) == INT64_C(-1),
           "SecFmtGetPKCS7SignedDataSize is not a 64-bit -1");

    memset(&t, 0, sizeof t);
    t.time = 1707440700u;
    t.timezone = 540;
    expect(FmtLibPdfUtilTm2PdfDate(7, &t, date, sizeof date) == 0 &&
               strcmp(date, "D:20240209100500+09'00'") == 0,
           "PDF date at +540");
    t.timezone = -30;
    expect(FmtLibPdfUtilTm2PdfDate(7, &t, date, sizeof date) == 0 && strlen(date) == 23 &&
               strcmp(date + 16, "-00'30'") == 0,
           "PDF date at -30");

    expect(FmtLibPdfUtilEscape(7, escaped, sizeof escaped, src, sizeof src) == 9,
           "escape of a(b)\\c");
    return failures == 0 ? 0 : 1;
}
