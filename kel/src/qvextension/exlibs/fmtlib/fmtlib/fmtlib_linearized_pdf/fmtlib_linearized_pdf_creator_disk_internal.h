// Pieces shared by the section-file layer's source files.
#pragma once

#include <cstdint>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf_creator_disk.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf_report.h"

namespace fmtlib_l_pdf_disk {

inline constexpr const char* kSourcePath =
    "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/"
    "fmtlib_linearized_pdf_creator_disk";
#define DISK_ERR(kind, ...) FMTLIB_L_PDF_REPORT(kind, ::fmtlib_l_pdf_disk::kSourcePath, __VA_ARGS__)

// The code of a failed write: ENOMEM is reported as a full disk.
int write_failure(int error);

// Bytes appended to the current section, counted in its length; 0 or a code.
int write_current(int kind, L_PDF_Disk* disk, const void* bytes, uint32_t count);

// Page numbers index the per-page tables.
inline bool page_in_range(uint32_t page_no) {
    return page_no >= 1 && page_no <= FMTLIB_L_PDF_PAGE_MAX;
}

}  // namespace fmtlib_l_pdf_disk
