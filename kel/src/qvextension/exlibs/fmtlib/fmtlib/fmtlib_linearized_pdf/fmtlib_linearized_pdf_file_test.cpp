// Whole linearized documents through the entry points, checked by qpdf, pdfinfo, pdftoppm and
// pdftotext, with the hint values qpdf shows against the file's own layout.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_lpdf_call_driver.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_lpdf_pages.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_test_support.h"

namespace {

using fmtlib_testing::LpdfCallDriver;
using fmtlib_testing::LpdfInputPage;
using fmtlib_testing::TempDir;
using Bytes = std::vector<std::uint8_t>;

// Writes the pages and runs the checker; "ok" when every check passes.
std::string write_and_check(const TempDir& dir, std::vector<LpdfInputPage> pages,
                            const std::vector<std::string>& words, std::uint32_t block = 10300) {
    // Declared before the driver, whose callback refers to it, so the buffer outlives the driver.
    Bytes file;
    LpdfCallDriver driver(dir.path(), [&](const std::uint8_t* d, std::uint32_t n) {
        file.insert(file.end(), d, d + n);
    });
    const int r = driver.write(
        fmtlib_testing::lpdf_file_param(static_cast<std::uint32_t>(pages.size())), pages, block);
    // Any text other than ok fails the caller's comparison, and this one puts the error code in
    // the test output.
    if (r != 0) return "write failed " + std::to_string(r);
    fmtlib_testing::write_file(dir.file("out.pdf"), file);
    // The arguments are the file, the page count and then the expected words, joined by single
    // spaces without quoting, so a word must not contain a space.
    std::string args = dir.file("out.pdf") + " " + std::to_string(pages.size());
    for (const std::string& w : words) args += " " + w;
    std::string out = fmtlib_testing::run_python_file(
        "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/lpdf_file_check.py", args);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// The pages are held as a function because their files need a temporary directory, which exists
// only once the test runs. The words are the OCR texts the checker receives.
struct DocumentCase {
    const char* name;
    std::function<std::vector<LpdfInputPage>(const TempDir&)> pages;
    std::vector<std::string> words;
};

// The cases vary which kind of page comes first, because the first page is stored and replayed at
// the end while later pages go straight to the creator. A page kind can therefore work in one
// position and fail in the other. The words follow the order of the pages that carry OCR text.
const DocumentCase kDocuments[] = {
    {"OneColourJpeg",
     [](const TempDir& d) {
         return std::vector<LpdfInputPage>{
             fmtlib_testing::lpdf_jpeg_page(d.path(), 320, 240, true)};
     },
     {}},
    {"OneLayeredPageWithDeflatedMaskAndOcr",
     [](const TempDir& d) {
         LpdfInputPage z = fmtlib_testing::lpdf_zefro_page(d.path(), true);
         fmtlib_testing::lpdf_add_ocr(z, d.path(), "Layered");
         return std::vector<LpdfInputPage>{std::move(z)};
     },
     {"Layered"}},
    {"GrayJpegThenMmr",
     [](const TempDir& d) {
         return std::vector<LpdfInputPage>{
             fmtlib_testing::lpdf_jpeg_page(d.path(), 200, 300, false),
             fmtlib_testing::lpdf_mmr_page(d.path(), 333, 211)};
     },
     {}},
    {"OcrJpegJbig2AndLayered",
     [](const TempDir& d) {
         LpdfInputPage first = fmtlib_testing::lpdf_jpeg_page(d.path(), 320, 240, true);
         fmtlib_testing::lpdf_add_ocr(first, d.path(), "Alpha");
         LpdfInputPage third = fmtlib_testing::lpdf_zefro_page(d.path(), false);
         fmtlib_testing::lpdf_add_ocr(third, d.path(), "Gamma");
         return std::vector<LpdfInputPage>{std::move(first), fmtlib_testing::lpdf_jbig2_page(),
                                           std::move(third)};
     },
     {"Alpha", "Gamma"}},
    {"LayeredFirstPageThenOcrMmrAndGray",
     [](const TempDir& d) {
         LpdfInputPage first = fmtlib_testing::lpdf_zefro_page(d.path(), true);
         fmtlib_testing::lpdf_add_ocr(first, d.path(), "Zefro");
         LpdfInputPage second = fmtlib_testing::lpdf_mmr_page(d.path(), 400, 300);
         fmtlib_testing::lpdf_add_ocr(second, d.path(), "Second");
         return std::vector<LpdfInputPage>{
             std::move(first), std::move(second),
             fmtlib_testing::lpdf_jpeg_page(d.path(), 100, 80, false)};
     },
     {"Zefro", "Second"}},
    {"OcrOnLaterPagesOnly",
     [](const TempDir& d) {
         LpdfInputPage second = fmtlib_testing::lpdf_mmr_page(d.path(), 400, 300);
         fmtlib_testing::lpdf_add_ocr(second, d.path(), "Beta");
         LpdfInputPage third = fmtlib_testing::lpdf_jpeg_page(d.path(), 320, 240, true);
         fmtlib_testing::lpdf_add_ocr(third, d.path(), "Delta");
         return std::vector<LpdfInputPage>{fmtlib_testing::lpdf_jpeg_page(d.path(), 100, 80, false),
                                           std::move(second), std::move(third)};
     },
     {"Beta", "Delta"}},
};

// The instantiated cases run under the name Documents/LinearizedFile, which keeps them apart from
// the plain tests below that use the same suite name.
class LinearizedFile : public ::testing::TestWithParam<DocumentCase> {};

TEST_P(LinearizedFile, PassesQpdfPopplerAndTheHintLayout) {
    TempDir dir;
    EXPECT_EQ(write_and_check(dir, GetParam().pages(dir), GetParam().words), "ok");
}

// The case name becomes part of the test name, so it must be unique and made of letters and digits
// only.
INSTANTIATE_TEST_SUITE_P(Documents, LinearizedFile, ::testing::ValuesIn(kDocuments),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LinearizedFile, LayeredPagesInBlocksOfOddSizesGiveTheSameFile) {
    TempDir dir;
    // Building the pages anew for each round keeps anything one write does to its input from
    // reaching the next.
    const auto pages = [&] {
        return std::vector<LpdfInputPage>{fmtlib_testing::lpdf_zefro_page(dir.path(), true),
                                          fmtlib_testing::lpdf_zefro_page(dir.path(), false)};
    };
    Bytes whole, cut;
    // Blocks of 7 bytes are shorter than an object record, so records arrive in pieces and the
    // splitter has to carry its state from one call to the next. The output must not depend on
    // where the cuts fall.
    for (auto [block, out] : {std::pair{10300u, &whole}, std::pair{7u, &cut}}) {
        // The init-capture is needed because C++17 does not let a lambda capture a structured
        // binding by name.
        LpdfCallDriver driver(dir.path(), [out = out](const std::uint8_t* d, std::uint32_t n) {
            out->insert(out->end(), d, d + n);
        });
        auto input = pages();
        ASSERT_EQ(driver.write(fmtlib_testing::lpdf_file_param(2), input, block), 0);
    }
    // Nothing in an unencrypted file is random.
    EXPECT_EQ(whole, cut);
}

TEST(LinearizedFile, LeavesNoWorkFilesAndRemovesTheOcrFiles) {
    TempDir dir;
    // The work directory is separate from the one holding the input files, so the listing at the
    // end can be expected to be empty.
    TempDir work;
    LpdfInputPage first = fmtlib_testing::lpdf_jpeg_page(dir.path(), 64, 64, false);
    fmtlib_testing::lpdf_add_ocr(first, dir.path(), "Word");
    LpdfInputPage second = fmtlib_testing::lpdf_jpeg_page(dir.path(), 64, 64, true);
    fmtlib_testing::lpdf_add_ocr(second, dir.path(), "Other");
    // The paths are copied here because the pages are moved into the vector on the next line,
    // after which their strings can no longer be relied on.
    const std::string ocr1 = first.ocr_path, ocr2 = second.ocr_path;
    std::vector<LpdfInputPage> pages{std::move(first), std::move(second)};
    {
        // The output is thrown away, as only the files left on disk matter here. The inner block
        // ends the driver's life before the directory is listed.
        LpdfCallDriver driver(work.path(), [](const std::uint8_t*, std::uint32_t) {});
        ASSERT_EQ(driver.write(fmtlib_testing::lpdf_file_param(2), pages), 0);
    }
    // The task's end deletes the finished file's sections.
    EXPECT_EQ(fmtlib_testing::run_command("ls -A " + work.path()), "");
    EXPECT_TRUE(fmtlib_testing::read_file(ocr1).empty());
    EXPECT_TRUE(fmtlib_testing::read_file(ocr2).empty());
}

}  // namespace
