// The header section that opens a linearized file: version and binary comment lines, the
// linearization dictionary, the first-page cross-reference section and the first-page trailer.
// Every value except /N lives in a fixed-width field, so filling the fields moves no byte.
#include <cstdio>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf_creator_parts_doc.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf_creator_parts_internal.h"

namespace {

using namespace fmtlib_l_pdf_parts;

constexpr const char* kOp = "Parts_Header";

int put_dictionary(const Section& w, uint32_t pages) {
    int r = w.start(FMTLIB_L_PDF_KIND_LINEARIZED);
    if (r == 0) r = w.line("/Linearized %d\n", 1);
    if (r == 0) r = w.field("/L ", 10, 8);
    if (r == 0) r = w.field("/O ", 10, 9);
    if (r == 0) r = w.field("/E ", 10, 10);
    if (r == 0) r = w.line("/N %u\n", pages);
    if (r == 0) r = w.field("/T ", 10, 11);
    if (r == 0) r = w.field("/H [ ", 23, 12);
    return r == 0 ? w.end(FMTLIB_L_PDF_KIND_LINEARIZED) : r;
}

// The entries go to the objects in number order: the linearization dictionary first, the
// primary hint stream last.
int put_table(const Section& w, uint32_t first_number, uint32_t entries) {
    int r = w.start(FMTLIB_L_PDF_KIND_FP_XREF_HEAD);
    if (r == 0) r = w.line("xref\r\n%u %u\r\n", first_number, entries);
    for (uint32_t k = 0; r == 0 && k < entries; ++k) {
        r = w.start(FMTLIB_L_PDF_KIND_FP_XREF_ENTRY);
        if (r == 0) r = w.field("", 10, 21, " 00000 n\r\n");
    }
    return r;
}

int put_file_id(const Section& w, const uint8_t* file_id) {
    char digits[33];
    for (int i = 0; i < 16; ++i) std::snprintf(digits + 2 * i, 3, "%02X", file_id[i]);
    const auto* hex = reinterpret_cast<const uint8_t*>(digits);
    int r = w.text("/ID [<");
    if (r == 0) r = w.data(hex, 32);
    if (r == 0) r = w.text("><");
    if (r == 0) r = w.data(hex, 32);
    return r == 0 ? w.text(">]\r\n") : r;
}

int put_trailer(const Section& w, uint32_t size, const uint8_t* file_id, uint32_t info) {
    const FileParam& doc = *w.parts.doc;
    const bool encrypted = FmtLib_L_PDF_EncryptSwitch(&doc) != 0;
    int r = w.start(FMTLIB_L_PDF_KIND_FP_TRAILER);
    if (r == 0) r = w.line("trailer\r\n<<\r\n/Size %u\r\n", size);
    if (r == 0) r = w.field("/Prev ", 10, 4, "\r\n");
    if (r == 0) r = w.field("/Root ", 14, 5, "\r\n");
    if (r == 0 && encrypted) r = w.field("/Encrypt ", 14, 3, "\r\n");
    // PDF/A-1b asks for an identifier in an unencrypted file too.
    if (r == 0 && (encrypted || doc.pdf.archive_type == 2)) r = put_file_id(w, file_id);
    if (r == 0) r = w.line("/Info %u 0 R\r\n", info);
    return r == 0 ? w.text(">>\r\nstartxref\r\n0\r\n%%EOF\r\n\r\n") : r;
}

}  // namespace

extern "C" {

int FmtLib_L_PDF_Creator_Parts_Header(int kind, L_PDF_Disk* disk, FMTLIBPdfFlateHdl* flate,
                                      FMTLIBPdfEncHdl* enc, const FMTLIBPdfBuffer* work,
                                      L_PDF_ObjCounter* counter, const FileParam* doc,
                                      uint16_t version, const uint8_t file_id[16],
                                      uint32_t first_number, uint32_t fp_count, uint32_t info) {
    const bool needs_id =
        doc != nullptr && (FmtLib_L_PDF_EncryptSwitch(doc) != 0 || doc->pdf.archive_type == 2);
    if (disk == nullptr || work == nullptr || work->buf == nullptr || counter == nullptr ||
        doc == nullptr || (needs_id && file_id == nullptr) ||
        fp_count >= FMTLIB_L_PDF_FP_OBJECT_MAX) {
        PARTS_ERR(kind, "Parts_Header() Invalid argument.\n");
        return FMTLIB_L_PDF_ERR_ARGUMENT;
    }
    // Nothing here is compressed or encrypted: the pipeline is not used.
    const L_PDF_PartsContext parts{disk, flate, enc, {*work, {}, {}}, counter, doc, nullptr};
    const Section w{kind, parts, kOp};
    const uint32_t entry_count = counter->number;
    char head[32];
    std::snprintf(head, sizeof head, "%%PDF-%d.%d\n%%\xE2\xE3\xCF\xD3\r\n", version & 0xFF,
                  version >> 8);
    int r = w.start(FMTLIB_L_PDF_KIND_VERSION);
    if (r == 0) r = w.text(head);
    if (r == 0) r = put_dictionary(w, doc->page_num);
    if (r == 0) r = put_table(w, first_number, fp_count + 1);
    return r == 0 ? put_trailer(w, entry_count + 1, file_id, info) : r;
}

}  // extern "C"
