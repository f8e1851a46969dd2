// Pieces shared by the creator's source files.
#pragma once

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf_creator.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf_report.h"

namespace fmtlib_l_pdf_creator {

inline constexpr const char* kSourcePath =
    "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf_creator";
#define CREATOR_ERR(kind, ...) \
    FMTLIB_L_PDF_REPORT(kind, ::fmtlib_l_pdf_creator::kSourcePath, __VA_ARGS__)

inline int state_error(int kind, const char* operation, int state) {
    CREATOR_ERR(kind, "%s() Error Stat(%d).\n", operation, state);
    return FMTLIB_L_PDF_ERR_STATE;
}

inline int argument_error(int kind, const char* operation) {
    CREATOR_ERR(kind, "%s() Invalid argument.\n", operation);
    return FMTLIB_L_PDF_ERR_ARGUMENT;
}

// A failing step's code, passed on after a line naming it.
inline int step_failed(int kind, const char* step, int code) {
    CREATOR_ERR(kind, "%s ret error.\n", step);
    return code;
}

// The page writers' context over the creator's files, buffers and counter.
inline L_PDF_PartsContext parts_of(L_PDF_Creator& c) {
    return L_PDF_PartsContext{c.disk, c.flate, c.enc, c.buffers, &c.counter, &c.doc, &c.page};
}

inline bool signed_file(const FileParam& doc) {
    return doc.pdf.sig_param != nullptr && doc.pdf.sig_param->type_of_signature != 0;
}

}  // namespace fmtlib_l_pdf_creator
