// Pieces shared by the input side's source files.
#pragma once

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf_inprocess.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf_report.h"

namespace fmtlib_l_pdf_in {

inline constexpr const char* kSourcePath =
    "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/"
    "fmtlib_linearized_pdf_inprocess";
#define IN_ERR(kind, ...) FMTLIB_L_PDF_REPORT(kind, ::fmtlib_l_pdf_in::kSourcePath, __VA_ARGS__)

inline int step_failed(int kind, const char* step, int code) {
    IN_ERR(kind, "%s ret error.\n", step);
    return code;
}

// The first page: stored on its start, appended to while its data arrives, closed (with its
// OCR text copied) at its end, and replayed at file end.
int store_init(int kind, L_PDF_InProcess& in);
int store_write(int kind, L_PDF_InProcess& in, const uint8_t* data, uint32_t length);
int store_page_end(int kind, L_PDF_InProcess& in);
int store_replay(int kind, L_PDF_InProcess& in);

}  // namespace fmtlib_l_pdf_in
