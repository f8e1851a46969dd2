// pdf: a plain PDF document of JPEG and CCITT G4 TIFF pages through the PDF writer's public
// calls, driven as the image library's PDF write storage drives them. "--ocr FILE.navo" gives
// the next page an invisible text layer from that OCR text file; "--linearized" writes the
// same pages through the linearized writer.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kel/src/core/jfif/public/kel_jfifinfo.h"
#include "kel/src/core/tiff/public/kel_tiffinfo.h"
#include "kel/src/framework/base/public/kel_firsterrorhandler.h"
#include "kel/src/framework/io/public/kel_bytearrayinputstorage.h"
#include "kel/src/framework/io/public/kel_fileinputstorage.h"
#include "kel/src/framework/manager/public/kel_blockworkflow.h"
#include "kel/src/framework/manager/public/kel_mallocmemorymanager.h"
#include "kel/src/framework/manager/public/kel_managerimpl.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_common/fmtlib_navo_parse.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_lpdf_call_driver.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_pdf_call_driver.h"
#include "tools/fmtlib-cli/fmtlib_cli_commands.h"

namespace fmtlib_cli {

namespace {

using Bytes = std::vector<std::uint8_t>;
using Job = kel::KEL_ManagerImpl<kel::KEL_MallocMemoryManager, kel::KEL_FirstErrorHandler,
                                 kel::KEL_BlockWorkflow>;

constexpr int32_t kDefaultDpi = 72;

// param.ocr_file points into ocr_copy, so a Page must not move, nor its ocr_copy change, between
// attach_ocr and the end of writing.
struct Page {
    FMTLIBPdfPageParam param{};
    Bytes data;
    std::string ocr_copy;
};

// An empty file counts as read; load_page checks the size before it looks at the first byte.
bool read_all(const std::string& path, Bytes& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// A JPEG page's description from its JFIF header: 8-bit gray or three-component colour.
bool jpeg_page(Bytes file, Page& page) {
    Job job;
    kel::KEL_ByteArrayInputStorage* storage = kel::KEL_ByteArrayInputStorage::create(
        job, file.data(), static_cast<long long>(file.size()));
    if (storage == nullptr) return false;
    bool ok = false;
    {
        // The inner block ends info's life before the storage it loaded from is destroyed.
        kel::KEL_JFIFInfo info(job);
        // Sizes are limited to 1 to 65535, so the narrowing casts below keep their value.
        ok = info.load(storage) && info.bits == 8 && (info.channels == 1 || info.channels == 3) &&
             info.width > 0 && info.width < 65536 && info.height > 0 && info.height < 65536;
        if (ok) {
            FMTLIBPdfPageParam& p = page.param;
            p.width = static_cast<int32_t>(info.width);
            p.height = static_cast<int32_t>(info.height);
            p.channels = static_cast<uint8_t>(info.channels);
            p.bits = 8;
            // The two loaders agree on these codes: color is 0 for G4, 1 for gray JPEG and 2 for
            // three-component JPEG, and comp is 4 for G4 and 7 for JPEG. linearized_page passes
            // them on unchanged.
            p.color = info.channels == 1 ? 1 : 2;
            p.comp = 7;
            // Without a positive density in the header the page gets 72. A fraction is cut off,
            // not rounded.
            p.x_resolution =
                info.x_resolution() > 0 ? static_cast<int32_t>(info.x_resolution()) : kDefaultDpi;
            p.y_resolution =
                info.y_resolution() > 0 ? static_cast<int32_t>(info.y_resolution()) : kDefaultDpi;
        }
    }
    storage->destroy();
    // Moved only now, when nothing reads through the storage any more.
    if (ok) page.data = std::move(file);
    return ok;
}

double rational(const kel::KEL_TIFFRational<unsigned int>& r) {
    return r.denominator == 0 ? 0.0 : static_cast<double>(r.numerator) / r.denominator;
}

// A bilevel min-is-white G4 TIFF page in one strip: its description from the tags, its data
// from the strip. The image object carries no decode array, so the coded white runs must be
// the page's white.
bool g4_page(const std::string& path, const Bytes& file, Page& page) {
    Job job;
    kel::KEL_FileInputStorage* storage = kel::KEL_FileInputStorage::create(job, path.c_str());
    if (storage == nullptr) return false;
    kel::KEL_TIFFInfo* info = kel::KEL_TIFFInfo::create(job);
    // Load comes first because the tags mean nothing before it, and each strip array must hold
    // exactly one entry before it is indexed below. Fill order 2 is refused because the strip is
    // copied without reversing its bits.
    bool ok =
        info != nullptr && info->load(storage, 0u) &&
        info->compression == kel::KEL_TIFFAttributes::compression_ccitt_t6 &&
        info->samples_per_pixel == 1 && info->strip_offsets.size() == 1 &&
        info->strip_byte_counts.size() == 1 &&
        info->fill_order != static_cast<kel::KEL_TIFFAttributes::FillOrder>(2) &&
        info->photometric_interpretation == kel::KEL_TIFFAttributes::photometric_min_is_white &&
        info->image_width > 0 && info->image_width < 65536 && info->image_length > 0 &&
        info->image_length < 65536;
    if (ok) {
        const std::size_t at = info->strip_offsets[0];
        const std::size_t n = info->strip_byte_counts[0];
        // Testing the offset first keeps file.size() - at from wrapping, and the subtraction keeps
        // a huge n from overflowing a sum. An empty strip is refused as well.
        ok = at <= file.size() && n <= file.size() - at && n > 0;
        const double scale =
            info->resolution_unit != kel::KEL_TIFFAttributes::resolution_unit_centimeter ? 1.0
                                                                                         : 2.54;
        // The range is tested before scaling, so the result fits: even 32767 per centimetre gives
        // about 83228. A value of 118 per centimetre becomes 300, and zero, negative or oversized
        // values become 72.
        const auto dpi = [&](double v) {
            return v > 0 && v < 32768 ? static_cast<int32_t>(v * scale + 0.5) : kDefaultDpi;
        };
        if (ok) {
            FMTLIBPdfPageParam& p = page.param;
            p.width = static_cast<int32_t>(info->image_width);
            p.height = static_cast<int32_t>(info->image_length);
            p.channels = 1;
            p.bits = 1;
            p.color = 0;
            p.comp = 4;
            p.x_resolution = dpi(rational(info->x_resolution));
            p.y_resolution = dpi(rational(info->y_resolution));
            // Only the strip goes into the page, without the TIFF header and tags, as the PDF
            // filter expects bare G4 data.
            page.data.assign(file.begin() + static_cast<long>(at),
                             file.begin() + static_cast<long>(at + n));
        }
    }
    if (info != nullptr) info->destroy();
    storage->destroy();
    return ok;
}

bool load_page(const std::string& path, Page& page) {
    Bytes file;
    if (!read_all(path, file)) return false;
    // A first byte of 0xFF means JPEG; anything else is tried as TIFF. g4_page needs both
    // arguments: the TIFF reader opens the path itself, while the strip is cut from the bytes
    // already read.
    return file.size() >= 2 && file[0] == 0xFF ? jpeg_page(std::move(file), page)
                                               : g4_page(path, file, page);
}

// The OCR language whose font class suits the file's character set; 0 for none.
uint32_t language_of(int32_t char_set) {
    constexpr uint32_t kByCharSet[] = {0x100, 0x200,    1,        0x10000,  0x80000,
                                       0,     0x800000, 0x400000, 0x200000, 0x1000000};
    // Character set 3 gives 0x10000, for example. Set 5 and values outside 0 to 9 give 0, which
    // attach_ocr reports as failure.
    return char_set >= 0 && char_set < 10 ? kByCharSet[char_set] : 0;
}

// The writer removes a page's OCR file once written: it gets a copy in the work directory.
bool attach_ocr(const std::string& navo, const std::string& dir, int index, Page& page) {
    Bytes text;
    if (!read_all(navo, text)) return false;
    // run_pdf passes the page's position counted from 1, so the names differ even when two pages
    // use the same OCR file. The name is stored before anything can fail, which lets run_pdf
    // remove the copy in any case.
    page.ocr_copy = dir + "/page" + std::to_string(index) + ".navo";
    // The temporary stream closes at the end of this statement, so the copy is complete before
    // fopen reads it back.
    std::ofstream(page.ocr_copy, std::ios::binary)
        .write(reinterpret_cast<const char*>(text.data()),
               static_cast<std::streamsize>(text.size()));
    FILE* file = std::fopen(page.ocr_copy.c_str(), "rb");
    if (file == nullptr) return false;
    FMTLIBMpParam param{};
    uint32_t status = 0;
    const bool ok = FmtLibNavoGetParameter(file, &param, &status) == 0;
    std::fclose(file);
    page.param.ocr = 1;
    // Borrowed from ocr_copy, not owned.
    page.param.ocr_file = page.ocr_copy.c_str();
    page.param.ocr_lang = ok ? language_of(param.char_set) : 0;
    // A file that does not parse and a character set without a language both end up as 0 and fail
    // here.
    return page.param.ocr_lang != 0;
}

int usage() {
    std::fputs(
        "usage: fmtlib-cli pdf [--linearized] -o OUT.pdf [--ocr FILE.navo] PAGE... (JPEG or G4 "
        "TIFF)\n",
        stderr);
    return 2;
}

// Feeds the pages to the driver one at a time. Its output arrives through the callback, which
// appends each piece to the file.
int write_document(const std::string& out, const std::string& dir, std::vector<Page>& pages) {
    std::ofstream file(out, std::ios::binary);
    if (!file) return 1;
    // The callback refers to file, so file is declared first and outlives the driver.
    fmtlib_testing::PdfCallDriver driver(dir, [&](const std::uint8_t* data, std::uint32_t n) {
        file.write(reinterpret_cast<const char*>(data), n);
    });
    std::uint32_t r = driver.ok() ? driver.start_file("fmtlib-cli") : FMTLIB_PDF_RESULT_MEMORY;
    for (Page& page : pages) {
        // Codes below FMTLIB_PDF_RESULT_ERROR let the work go on. After the first failure r keeps
        // its value, the remaining pages and end_file are skipped, and that code is printed.
        if (r < FMTLIB_PDF_RESULT_ERROR) r = driver.add_page(page.param, page.data);
    }
    if (r < FMTLIB_PDF_RESULT_ERROR) r = driver.end_file();
    // Closed before the test so that an error in the final flush is seen too.
    file.close();
    if (r >= FMTLIB_PDF_RESULT_ERROR || !file) {
        std::fprintf(stderr, "fmtlib-cli pdf: writing failed (0x%x)\n", r);
        // A partly written PDF is not left behind.
        std::remove(out.c_str());
        return 1;
    }
    return 0;
}

// The same page for the linearized writer.
fmtlib_testing::LpdfInputPage linearized_page(Page& page) {
    const FMTLIBPdfPageParam& p = page.param;
    fmtlib_testing::LpdfInputPage l;
    l.param.compression = p.comp;
    l.param.colorSpace = p.color;
    l.param.width = static_cast<uint32_t>(p.width);
    l.param.height = static_cast<uint32_t>(p.height);
    l.param.xres = static_cast<uint32_t>(p.x_resolution);
    l.param.yres = static_cast<uint32_t>(p.y_resolution);
    if (p.ocr == 1) {
        l.param.ocr = 1;
        l.ocr_path = page.ocr_copy;
        l.param.lang = static_cast<int32_t>(p.ocr_lang);
    }
    l.data = std::move(page.data);
    return l;
}

int write_linearized(const std::string& out, const std::string& dir, std::vector<Page>& pages) {
    std::ofstream file(out, std::ios::binary);
    if (!file) return 1;
    fmtlib_testing::LpdfCallDriver driver(dir, [&](const std::uint8_t* data, std::uint32_t n) {
        file.write(reinterpret_cast<const char*>(data), n);
    });
    std::vector<fmtlib_testing::LpdfInputPage> input;
    // Unlike write_document, this needs the full list first: the file parameters take the page
    // count, and the driver gets all pages in one call.
    for (Page& page : pages) input.push_back(linearized_page(page));
    const int r = driver.write(
        fmtlib_testing::lpdf_file_param(static_cast<std::uint32_t>(input.size())), input);
    file.close();
    // Here any value other than 0 is a failure, with no threshold as in write_document.
    if (r != 0 || !file) {
        std::fprintf(stderr, "fmtlib-cli pdf: writing failed (0x%x)\n", static_cast<unsigned>(r));
        std::remove(out.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int run_pdf(int argc, char** argv) {
    std::string out;
    std::vector<std::string> args(argv, argv + argc);
    char dir_template[] = "/tmp/fmtlib-cli-XXXXXX";
    const char* dir = mkdtemp(dir_template);
    if (dir == nullptr) return 1;
    std::vector<Page> pages;
    // Keeps the pages in place while they are added. Growing the vector would move earlier ones
    // and could leave their param.ocr_file pointing at an old string. Each page uses up at least
    // one argument, so this capacity is enough.
    pages.reserve(args.size());
    std::string pending_ocr;
    bool linearized = false;
    int status = 0;
    // Arguments are taken from left to right and pages load as they are met. "--ocr a.navo p1.jpg
    // p2.jpg" gives text to p1 only, while -o and --linearized may stand anywhere.
    for (std::size_t i = 0; i < args.size() && status == 0; ++i) {
        if (args[i] == "--linearized") {
            linearized = true;
            continue;
        }
        // A final "-o" or "--ocr" without a value is not an option here and is tried as a page
        // path.
        if ((args[i] == "-o" || args[i] == "--ocr") && i + 1 < args.size()) {
            (args[i] == "-o" ? out : pending_ocr) = args[i + 1];
            ++i;
            continue;
        }
        // Added before loading, so that the cleanup below also sees a page whose OCR step fails.
        pages.emplace_back();
        if (!load_page(args[i], pages.back())) {
            std::fprintf(stderr, "fmtlib-cli pdf: %s: not a JPEG or G4 TIFF page\n",
                         args[i].c_str());
            status = 1;
        } else if (!pending_ocr.empty() &&
                   !attach_ocr(pending_ocr, dir, static_cast<int>(pages.size()), pages.back())) {
            std::fprintf(stderr, "fmtlib-cli pdf: %s: not a usable OCR text file\n",
                         pending_ocr.c_str());
            status = 1;
        }
        // The OCR file belongs to one page and must not carry over to the next.
        pending_ocr.clear();
    }
    if (status == 0 && (out.empty() || pages.empty())) status = usage();
    if (status == 0) {
        status = linearized ? write_linearized(out, dir, pages) : write_document(out, dir, pages);
    }
    // rmdir needs an empty directory, so copies still there after a failure have to go first.
    // Removing one that is already gone does no harm.
    for (const Page& page : pages) {
        if (!page.ocr_copy.empty()) std::remove(page.ocr_copy.c_str());
    }
    rmdir(dir);
    return status;
}

}  // namespace fmtlib_cli
