// Pieces shared by the converter's source files.
#pragma once

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_common/fmtlib_error.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_cvt.h"

namespace fmtlib_pdf_cvt {

inline constexpr const char* kSourcePath =
    "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_cvt";
#define CVT_ERR(kind, ...) FMTLIB_REPORT(kind, "PDF", ::fmtlib_pdf_cvt::kSourcePath, __VA_ARGS__)

// Every change of status starts its step counter anew.
inline void set_status(FMTLIBPdfParam& p, uint8_t status) {
    p.status = status;
    p.substatus = 0;
}

}  // namespace fmtlib_pdf_cvt
