// Layered pages through the code writer: the AMF road into the plain writer and into a
// linearized file, where each layered page's layers are counted on a second reader of the stream.

#include "kel/src/qvextension/pdf/public/kel_writepdfcode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kel/src/core/jpeg/public/kel_encodejpeg.h"
#include "kel/src/core/tiff/testing/kel_tiff_writesupport.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/framework/io/public/kel_memoryoutputstorage.h"
#include "kel/src/framework/testing/kel_pipeline_testsupport.h"
#include "kel/src/qvextension/amf/testing/kel_amfexample.h"
#include "kel/src/qvextension/pdf/testing/kel_pdftestfolder.h"
#include "kel/src/qvextension/pdf/testing/kel_pdftestsupport.h"

namespace kel {
namespace {

using pipeline_test::contents;
using pipeline_test::Job;
using testing::PdfStorage;
using testing::quoted;
using testing::RawPage;
using testing::run_command;

// Builds a mask of one bit per pixel with rows rounded up to whole bytes. For 120 by 60 a row is
// (120 + 7) / 8 = 15 bytes, 900 in all.
amf_example::Mask stripes(std::uint64_t width, std::uint64_t height) {
    amf_example::Mask mask;
    mask.width = width;
    mask.height = height;
    const std::size_t row = (width + 7) / 8;
    for (std::uint64_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < row; ++x) {
            // The sum x + y shifts the full bytes by one place from row to row, giving slanted
            // stripes; at row 0 they are bytes 0, 3, 6 and so on.
            mask.rows.push_back(static_cast<std::uint8_t>((x + y) % 3 == 0 ? 0xFF : 0x18));
        }
    }
    return mask;
}

// A layered page through the code writer, its sink run and let go.
void write_layered_page(Job& job, KEL_WritePDFStorage* pdf, const std::vector<std::uint8_t>& jpeg,
                        const amf_example::Mask& mask) {
    // The page takes the image overload, so the layer check and the AMF conversion are exercised
    // along with the writing.
    KEL_MLTImage* page = amf_example::make_page(job, jpeg, mask);
    KEL_Engine* sink = KEL_WritePDFCode(job).engine(page, pdf, KEL_PDFAttributes());
    EXPECT_NE(sink, nullptr) << job.status().message();
    if (sink == nullptr) return;
    while (sink->execute()) {
    }
    // Destroyed before the next page is begun on the same storage.
    sink->destroy();
}

// Layered, bilevel and layered pages; the file's bytes.
std::vector<unsigned char> layered_file(bool linearized) {
    Job job;
    RawPage bottom;
    bottom.width = 240;
    bottom.height = 180;
    KEL_EncodeJPEG encoder(job);
    const std::vector<std::uint8_t> jpeg = testing::coded_bytes(job, bottom, encoder);
    EXPECT_FALSE(jpeg.empty());
    const amf_example::Mask mask = stripes(120, 60);
    KEL_MemoryOutputStorage* memory = KEL_MemoryOutputStorage::create(job, 4096);
    KEL_WritePDFStorage::Option option(job);
    option.is_linearized(linearized);
    // Must match the three pages written below.
    option.total_page_num(3);
    KEL_WritePDFStorage* pdf = KEL_WritePDFStorage::create(job, memory, option);
    EXPECT_NE(pdf, nullptr) << job.status().message();
    if (pdf == nullptr) return {};
    // The plain page between two layered ones makes the linearized storage go from a counted
    // number of layers to one and back to a counted number.
    write_layered_page(job, pdf, jpeg, mask);
    RawPage second;
    second.bits = 1;
    EXPECT_TRUE(testing::write_raw_page(job, pdf, second)) << job.status().message();
    write_layered_page(job, pdf, jpeg, mask);
    // The storage is closed before the status and the bytes are read, so a failure while finishing
    // the file shows up here too.
    pdf->destroy();
    EXPECT_EQ(job.status().ext_code(), KEL_SUCCESS) << job.status().message();
    job.clear();
    std::vector<unsigned char> bytes = contents(memory);
    // The storage was created on an output it does not own, so the memory outlives it and is
    // destroyed here.
    memory->destroy();
    return bytes;
}

TEST_F(PdfStorage, LayeredPageInAPlainFile) {
    const std::string path = save(layered_file(false), "layered.pdf");
    EXPECT_EQ(testing::pdf_check(path), "ok");
    // Limited to page 1, which is layered: the picture must still be JPEG and the mask still
    // CCITT, so neither was recoded to another kind.
    const std::string images = run_command("pdfimages -list -f 1 -l 1 " + quoted(path)).output;
    EXPECT_NE(images.find("jpeg"), std::string::npos) << images;
    EXPECT_NE(images.find("ccitt"), std::string::npos) << images;
    EXPECT_FALSE(task_folder_left());
}

// The file must pass the checker and report three pages, so the layered pages neither vanish nor
// add pages of their own.
TEST_F(PdfStorage, LayeredPagesInALinearizedFile) {
    const std::string path = save(layered_file(true), "layered-lin.pdf");
    EXPECT_EQ(testing::pdf_check(path), "ok");
    // The spaces are part of the text searched for and follow the column layout that pdfinfo
    // prints.
    EXPECT_NE(run_command("pdfinfo " + quoted(path)).output.find("Pages:           3"),
              std::string::npos);
    EXPECT_FALSE(task_folder_left());
}

}  // namespace
}  // namespace kel
