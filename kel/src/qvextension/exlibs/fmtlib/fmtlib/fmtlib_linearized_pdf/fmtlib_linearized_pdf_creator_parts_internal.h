// Pieces shared by the page writers' source files.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf_creator_parts.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf_report.h"

namespace fmtlib_l_pdf_parts {

inline constexpr const char* kSourcePath =
    "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/"
    "fmtlib_linearized_pdf_creator_parts";
#define PARTS_ERR(kind, ...) \
    FMTLIB_L_PDF_REPORT(kind, ::fmtlib_l_pdf_parts::kSourcePath, __VA_ARGS__)

// A line formatted in the work buffer and written to the current section; a line that does
// not fit fails with 0x10001008.
int put_line(int kind, L_PDF_Disk* disk, const FMTLIBPdfBuffer& work, const char* operation,
             const char* format, ...) FMTLIB_PRINTF(5, 6);
int vput_line(int kind, L_PDF_Disk* disk, const FMTLIBPdfBuffer& work, const char* operation,
              const char* format, va_list args);

// The writes of one section writer `op` into the current section. A failed write is logged
// with the message naming the step and "<op>() Disk err=%d." and its code is returned.
struct Section {
    int kind;
    const L_PDF_PartsContext& parts;
    const char* op;

    int start(uint32_t object_kind) const;
    int end(uint32_t object_kind) const;
    int text(const char* fixed) const;
    // A line formatted in the work buffer; one that does not fit fails with 0x10001008.
    int line(const char* format, ...) const FMTLIB_PRINTF(2, 3);
    int data(const uint8_t* bytes, uint32_t count) const;
    // "<head><width blanks><tail>", the blanks registered as `slot`.
    int field(const char* head, uint32_t width, uint32_t slot, const char* tail = "\n") const;
    int stream_start() const;
    int stream_end() const;
    // A string value through the pipeline: escaped, or encrypted under the current object.
    int string(const void* bytes, uint32_t length) const;

private:
    int failed(const char* message, int r) const;
};

// The OCR text fonts of page 1, shared by every page: a Type1 font with its ToUnicode CMap for
// a one-byte character set, a Type0 pair over a CIDFont for a two-byte one.
int put_fonts(const Section& w, int32_t lang);

// A pipeline over one object's stream: every block is counted into `written`.
struct Stream {
    const L_PDF_PartsContext& parts;
    int32_t comp;
    uint32_t written = 0;

    int start(int kind, uint32_t data_kind) const;
    // A block formatted in the work buffer and converted.
    int print(int kind, const char* format, ...) FMTLIB_PRINTF(3, 4);
    int block(int kind, const uint8_t* data, uint32_t length);
    int end(int kind);
};

// Image entries of the page as the creator leaves its count: none when it is used up.
int32_t image_entries(const L_PDF_PageParam& page);
// Image objects the page object names: a layered page of kind 101 has one entry without.
int32_t named_images(const L_PDF_PageParam& page);
// A page's image count must fit the page-end record (522 entries) and its resolutions must
// not be 0.
int check_page(int kind, const L_PDF_PageParam& page, const char* operation);
// "<head><width blanks><tail>", the blanks registered as `slot`.
int put_blank_field(int kind, L_PDF_Disk* disk, const char* head, uint32_t width, uint32_t slot,
                    const char* operation, const char* tail = "\n");

// The stream's length object: "<count>\n" as an object of `object_kind`.
int put_length_object(int kind, const L_PDF_PartsContext& parts, uint32_t object_kind,
                      uint32_t count);

}  // namespace fmtlib_l_pdf_parts
