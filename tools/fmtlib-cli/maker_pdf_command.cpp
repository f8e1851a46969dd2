// maker-pdf: a plain PDF file from JPEG and CCITT G4 TIFF pages through the maker driver.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kel/src/core/tiff/public/kel_tiffinfo.h"
#include "kel/src/framework/base/public/kel_firsterrorhandler.h"
#include "kel/src/framework/io/public/kel_fileinputstorage.h"
#include "kel/src/framework/manager/public/kel_blockworkflow.h"
#include "kel/src/framework/manager/public/kel_mallocmemorymanager.h"
#include "kel/src/framework/manager/public/kel_managerimpl.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_util.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_pdf_maker_driver.h"
#include "tools/fmtlib-cli/fmtlib_cli_commands.h"

namespace fmtlib_cli {

namespace {

using Bytes = std::vector<std::uint8_t>;
using Job = kel::KEL_ManagerImpl<kel::KEL_MallocMemoryManager, kel::KEL_FirstErrorHandler,
                                 kel::KEL_BlockWorkflow>;
using fmtlib_testing::DriverPage;

constexpr int32_t kDefaultDpi = 72;

// False means the file could not be opened. An empty file gives true and no bytes, so callers
// check the size before they index.
bool read_all(const std::string& path, Bytes& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Big-endian, as JPEG stores its numbers: bytes 0x01 0x2C give 300. There is no range check, so
// the caller must know that at + 1 is inside the buffer.
unsigned be16(const Bytes& b, std::size_t at) { return b[at] << 8 | b[at + 1]; }

// Size, components and density of a JPEG file from its JFIF and frame headers.
bool jpeg_page(const Bytes& jpeg, DriverPage& page) {
    if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return false;
    int32_t dpi[2] = {kDefaultDpi, kDefaultDpi};
    // Each step needs four readable bytes: 0xFF, the marker code and a two-byte length.
    for (std::size_t at = 2; at + 4 <= jpeg.size();) {
        if (jpeg[at] != 0xFF) return false;
        const unsigned marker = jpeg[at + 1];
        const std::size_t length = be16(jpeg, at + 2);
        // The length counts its own two bytes but not the marker, so less than 2 is malformed.
        // With the whole segment inside the file, the reads below need only compare length with
        // the fields they use.
        if (length < 2 || at + 2 + length > jpeg.size()) return false;
        const std::size_t body = at + 4;
        // A length of 16 leaves 14 body bytes, which covers the density fields up to body + 11.
        // The five compared bytes include the zero that ends "JFIF".
        if (marker == 0xE0 && length >= 16 && std::memcmp(&jpeg[body], "JFIF", 5) == 0) {
            const unsigned unit = jpeg[body + 7];
            const unsigned x = be16(jpeg, body + 8), y = be16(jpeg, body + 10);
            if (unit == 1 && x > 0 && y > 0) dpi[0] = x, dpi[1] = y;
            // Unit 2 is dots per centimetre, turned into dots per inch in whole numbers: 100
            // becomes 100 * 254 / 100 = 254.
            if (unit == 2 && x > 0 && y > 0) dpi[0] = x * 254 / 100, dpi[1] = y * 254 / 100;
        }
        // 0xC0 to 0xCF are frame headers except for three codes: C4 holds Huffman tables, C8 is
        // reserved and CC holds arithmetic coding conditions.
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        // Length 8 means six body bytes: precision, height, width and component count, the last at
        // body + 5.
        if (frame && length >= 8) {
            const int32_t height = static_cast<int32_t>(be16(jpeg, body + 1));
            const int32_t width = static_cast<int32_t>(be16(jpeg, body + 3));
            const unsigned components = jpeg[body + 5];
            if (jpeg[body] != 8 || (components != 1 && components != 3)) return false;
            // The whole JPEG file becomes the image data, because the DCT filter takes a complete
            // JPEG stream.
            page = fmtlib_testing::single_image_page(
                width, height, dpi[0], FMTLIB_PDF_COMP_DCT,
                components == 1 ? int32_t{FMTLIB_PDF_CS_GRAY} : int32_t{FMTLIB_PDF_CS_YCC}, 8,
                jpeg);
            // Replaces the single density passed above, so that the two axes may differ.
            page.resolution = {dpi[0], dpi[1]};
            return width > 0 && height > 0;
        }
        at += 2 + length;
    }
    // The segments ran out before a frame header, so the size is unknown.
    return false;
}

double rational(const kel::KEL_TIFFRational<unsigned int>& r) {
    // A zero denominator gives 0, which the dpi lambda in g4_page turns into the default.
    return r.denominator == 0 ? 0.0 : static_cast<double>(r.numerator) / r.denominator;
}

// A bilevel min-is-white G4 TIFF page in one strip: its size and resolution from the tags,
// its data from the strip. The image object carries no decode array, so the coded white runs
// must be the page's white.
bool g4_page(const std::string& path, const Bytes& file, DriverPage& page) {
    Job job;
    kel::KEL_FileInputStorage* storage = kel::KEL_FileInputStorage::create(job, path.c_str());
    if (storage == nullptr) return false;
    kel::KEL_TIFFInfo* info = kel::KEL_TIFFInfo::create(job);
    // The order matters: tags are read only after a successful load, and the strip arrays are
    // indexed below only because their size was found to be 1. Fill order 2 puts the first pixel
    // in the lowest bit; it is refused because the strip bytes are passed on unchanged.
    bool ok = info != nullptr && info->load(storage, 0u) &&
              info->compression == kel::KEL_TIFFAttributes::compression_ccitt_t6 &&
              info->samples_per_pixel == 1 && info->strip_offsets.size() == 1 &&
              info->strip_byte_counts.size() == 1 &&
              info->fill_order != static_cast<kel::KEL_TIFFAttributes::FillOrder>(2) &&
              info->photometric_interpretation == kel::KEL_TIFFAttributes::photometric_min_is_white;
    if (ok) {
        const std::size_t at = info->strip_offsets[0];
        const std::size_t n = info->strip_byte_counts[0];
        // The offset is tested first, since file.size() - at would wrap around for an offset past
        // the end. Subtracting also avoids an overflow in at + n.
        ok = at <= file.size() && n <= file.size() - at;
        // Any unit other than centimetre is taken as inch, including a file that states no
        // absolute unit.
        const bool inch =
            info->resolution_unit != kel::KEL_TIFFAttributes::resolution_unit_centimeter;
        const double scale = inch ? 1.0 : 2.54;
        // Rounds to the nearest whole number: 118 per centimetre gives 118 * 2.54 + 0.5 = 300.22,
        // so 300. Zero or less gives 72.
        const auto dpi = [&](double v) {
            return v > 0 ? static_cast<int32_t>(v * scale + 0.5) : kDefaultDpi;
        };
        if (ok) {
            page = fmtlib_testing::single_image_page(
                static_cast<int32_t>(info->image_width), static_cast<int32_t>(info->image_length),
                0, FMTLIB_PDF_COMP_G4, FMTLIB_PDF_CS_GRAY, 1,
                Bytes(file.begin() + static_cast<long>(at),
                      file.begin() + static_cast<long>(at + n)));
            page.resolution = {dpi(rational(info->x_resolution)),
                               dpi(rational(info->y_resolution))};
        }
    }
    // Reached on success and failure alike once the storage exists; info may still be null here.
    if (info != nullptr) info->destroy();
    storage->destroy();
    return ok;
}

bool load_page(const std::string& path, DriverPage& page) {
    Bytes file;
    if (!read_all(path, file)) return false;
    // The first byte picks the reader: JPEG starts with 0xFF, TIFF with "II" or "MM". A file that
    // fails in one reader is not tried in the other.
    return file.size() >= 2 && file[0] == 0xFF ? jpeg_page(file, page) : g4_page(path, file, page);
}

}  // namespace

int run_maker_pdf(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: fmtlib-cli maker-pdf PAGE... OUT.pdf (JPEG or one-strip G4 TIFF)\n",
                   stderr);
        return 2;
    }
    // The last argument is the output path, so there are argc - 1 pages.
    std::vector<DriverPage> pages(static_cast<std::size_t>(argc - 1));
    for (int i = 0; i + 1 < argc; ++i) {
        if (!load_page(argv[i], pages[static_cast<std::size_t>(i)])) {
            std::fprintf(stderr, "fmtlib-cli maker-pdf: %s: not a JPEG or G4 TIFF page\n", argv[i]);
            return 1;
        }
    }
    char dir_template[] = "/tmp/fmtlib-cli-XXXXXX";
    // mkdtemp fills in the X's in place and returns the same array, so dir stays valid only as
    // long as dir_template.
    const char* dir = mkdtemp(dir_template);
    if (dir == nullptr) return 1;
    int r = 0;
    {
        // The inner block destroys the driver before rmdir, which removes only an empty directory.
        fmtlib_testing::MakerDriver driver(dir);
        fmtlib_testing::DriverFile file;
        file.creator = "fmtlib-cli";
        r = driver.write(file, pages);
        if (r == 0) {
            // Opened only after the driver has succeeded, so a bad page or a failed run leaves an
            // existing output file as it was.
            std::ofstream out(argv[argc - 1], std::ios::binary);
            out.write(reinterpret_cast<const char*>(driver.output().data()),
                      static_cast<std::streamsize>(driver.output().size()));
            if (!out) r = 1;
        }
    }
    rmdir(dir);
    if (r != 0) std::fprintf(stderr, "fmtlib-cli maker-pdf: writing failed (%d)\n", r);
    return r == 0 ? 0 : 1;
}

}  // namespace fmtlib_cli
