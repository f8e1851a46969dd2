// Pieces shared by the parser's source files.
#pragma once

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_common/fmtlib_error.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_parser.h"

namespace fmtlib_pdf_parser {

// Gives the entry points and both sets of step functions the same error path, status values and
// measure of unread input, so that they agree on where a page stands.
inline constexpr const char* kSourcePath =
    "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_parser";
#define PARSER_ERR(kind, ...) \
    FMTLIB_REPORT(kind, "PDF", ::fmtlib_pdf_parser::kSourcePath, __VA_ARGS__)

// Parser states.
enum : uint8_t {
    kIdle = 0,
    kHeaderNext = 1,
    kObjectNext = 2,
    kImageReady = 3,
    kImageData = 4,
    kObjectDone = 5,
    kTrailerRead = 6,
    kCarried = 7
};

// Zero after a reset, before the first block arrives.
inline int32_t remaining(const FMTLIBPdfParserState& p) { return p.inbuf.fill - p.inbuf.offset; }

}  // namespace fmtlib_pdf_parser
