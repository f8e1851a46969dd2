// Pieces shared by the output side's source files.
#pragma once

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf_outprocess.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf_report.h"

namespace fmtlib_l_pdf_out {

// One path without an extension serves all the output side's sources, so a reported line number
// may belong to any of them.
inline constexpr const char* kSourcePath =
    "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/"
    "fmtlib_linearized_pdf_outprocess";
#define OUT_ERR(kind, ...) FMTLIB_L_PDF_REPORT(kind, ::fmtlib_l_pdf_out::kSourcePath, __VA_ARGS__)

// The reported line is the one in this helper, not the caller's; the operation name is what tells
// callers apart.
inline int state_error(int kind, const char* operation, int state) {
    OUT_ERR(kind, "%s() Error Stat(%d).\n", operation, state);
    return FMTLIB_L_PDF_ERR_STATE;
}

inline int invalid(int kind, const char* operation) {
    OUT_ERR(kind, "%s() Invalid argument.\n", operation);
    return FMTLIB_L_PDF_ERR_ARGUMENT;
}

}  // namespace fmtlib_l_pdf_out
