// Pieces shared by the maker's source files.
#pragma once

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_common/fmtlib_error.h"

namespace fmtlib_pdf_maker {

inline constexpr const char* kSourcePath =
    "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_maker";
#define MAKER_ERR(kind, ...) \
    FMTLIB_REPORT(kind, "PDF", ::fmtlib_pdf_maker::kSourcePath, __VA_ARGS__)

}  // namespace fmtlib_pdf_maker
