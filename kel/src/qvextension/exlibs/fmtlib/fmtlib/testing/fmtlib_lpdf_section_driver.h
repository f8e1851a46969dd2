// Writes the section files of a linearized document the way the creator orders the work:
// later pages into the remaining section, then the trailer section, page 1 into the first-page
// section, then the header section. The page objects, images, content and OCR text streams
// come from the page writers under test; the document-level objects around them (trailer
// section, first-page catalog and page object, header section) are small stand-ins that
// register their blank fields as the real writers do.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf_creator_parts.h"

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

    int start();  // 0 or the first failing code
    int later_page(LpdfPage& page);
    int trailer();
    int first_page(LpdfPage& page);
    int header();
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
    std::vector<uint32_t> first_objects_;  // first object of each later page
    std::vector<uint32_t> image_objects_;
    bool keep_ = false;
};

}  // namespace fmtlib_testing
