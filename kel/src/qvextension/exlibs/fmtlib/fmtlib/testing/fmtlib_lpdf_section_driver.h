// Writes the section files of a linearized document the way the creator orders the work:
// later pages into the remaining section, then the trailer section, page 1 into the first-page
// section, then the header section with the primary hint stream, all through the section
// writers under test.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf_creator_parts_doc.h"

namespace fmtlib_testing {

struct LpdfImage {
    L_PDF_ImageParam param{};
    std::vector<std::uint8_t> data;  // handed over in blocks of 10,300 bytes
};

struct LpdfPage {
    L_PDF_PageParam param{};
    int32_t image_count = 0;  // what the page parameters' count refers to
    std::vector<LpdfImage> images;
    std::string navo;  // the page's OCR text file; empty: none
};

// The test document's page `number` (1 to 3 repeating): page 1 a colour JPEG with OCR text,
// page 2 a gray JPEG without, page 3 a layered page (a colour area, a deflated JPEG and a
// deflated MMR mask) with deflated OCR text.
LpdfPage lpdf_test_page(uint32_t number);

class LpdfSectionDriver {
public:
    explicit LpdfSectionDriver(const std::string& dir, uint32_t page_count);
    ~LpdfSectionDriver();  // cancels (deleting the section files) unless kept
    LpdfSectionDriver(const LpdfSectionDriver&) = delete;
    LpdfSectionDriver& operator=(const LpdfSectionDriver&) = delete;

    // The document's file parameters: change them before start(). The creator text, the time
    // (2024-02-09 01:05:00, +09:00) and the page count are set; `version` is 1.3.
    FileParam& file() { return file_; }
    uint16_t version = 0x0301;
    std::uint8_t file_id[16] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88,
                                0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xF0, 0x0F};
    // The OCR text language of every page with OCR text.
    int32_t ocr_lang = 0x1;
    // The encryption and signature contexts of an encrypted or signed document; not owned.
    FMTLIBPdfEncHdl* enc = nullptr;
    FMTLIBPdfSignerParam_t* sig = nullptr;

    int start();  // 0 or the first failing code
    int later_page(LpdfPage& page);
    // `first_font_lang`: page 1's OCR language (0: none), which the creator knows by then.
    int trailer(int32_t first_font_lang = 0);
    int first_page(LpdfPage& page);
    int header();  // with the hint stream, the hint values and the file end
    // A whole document of pages 2 to N, the trailer, page 1 and the header.
    int write_document(uint32_t pages);

    // Leaves the section files in the work directory when the driver ends.
    void keep_files() { keep_ = true; }
    L_PDF_Disk* disk() { return disk_; }
    L_PDF_ObjCounter& counter() { return counter_; }
    // Object numbers the page writers started each image of the last page at.
    const std::vector<uint32_t>& image_objects() const { return image_objects_; }
    FMTLIBPdfFlateHdl* flate() { return flate_; }
    // The page writers' context over the driver's section files, buffers and counter.
    L_PDF_PartsContext parts(const L_PDF_PageParam& page);
    // The trailer section's numbers.
    uint32_t page_tree() const { return page_tree_; }
    uint32_t info() const { return info_; }
    // The bytes of a section file ("tmp_PAGES" and the like) as written so far.
    std::string section(const std::string& name) const;
    // One line per registered blank field: "slot index section position width".
    std::string slot_listing() const;

private:
    int page_images(LpdfPage& page, const L_PDF_PartsContext& parts);
    int page_end(LpdfPage& page, const L_PDF_PartsContext& parts);

    std::string dir_;
    FMTLIBPdfAllocator allocator_{};
    L_PDF_Disk* disk_ = nullptr;
    FMTLIBPdfFlateHdl* flate_ = nullptr;
    std::vector<std::uint8_t> work_, comp_, enc_;
    FileParam file_{};
    L_PDF_ObjCounter counter_{1, 0};
    uint32_t page_tree_ = 0;
    FMTLIBTime time_{};
    std::vector<uint32_t> first_objects_;  // first object of page k + 1 at index k
    std::unique_ptr<L_PDF_CustomName[]> names_;
    std::vector<uint8_t> name_prefix_;
    std::vector<uint32_t> name_lengths_;
    std::unique_ptr<L_PDF_CustomValue[]> values_;
    std::vector<uint8_t> value_prefix_;
    std::vector<uint32_t> value_lengths_;
    uint32_t info_ = 0;
    std::vector<uint32_t> image_objects_;
    bool keep_ = false;
};

}  // namespace fmtlib_testing
