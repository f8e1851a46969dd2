/*
 * Builds a test document with the section driver and reports what the linearized writer recorded.
 * The options are checked first, then the driver's file parameters are filled in, with a colour
 * profile and a font added for PDF/A, and the document is written in one call. The listing is
 * printed only if that succeeds.
 */
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_lpdf_section_driver.h"
#include "tools/fmtlib-cli/fmtlib_cli_commands.h"

namespace fmtlib_cli {

namespace {

int usage() {
    std::fputs(
        "usage: fmtlib-cli lpdf-sections --pages N --dir D [--pdfa] [--title TEXT] [--ocr LANG]\n",
        stderr);
    return 2;
}

bool number(const char* text, int base, long* out) {
    char* end = nullptr;
    *out = std::strtol(text, &end, base);
    // Refuses empty text, where end stays at the start, and trailing characters such as in "12x".
    return end != text && *end == '\0';
}

struct Options {
    long pages = 0;
    std::string dir;
    bool pdfa = false;
    const char* title = nullptr;
    long lang = 0x1;
};

bool parse(int argc, char** argv, Options& o) {
    for (int i = 0; i < argc; ++i) {
        // An option that lacks its value matches no branch and falls through to the final else,
        // which leads to the usage text.
        const bool valued = i + 1 < argc;
        if (std::strcmp(argv[i], "--pdfa") == 0) {
            o.pdfa = true;
        } else if (std::strcmp(argv[i], "--pages") == 0 && valued) {
            if (!number(argv[++i], 10, &o.pages)) return false;
        } else if (std::strcmp(argv[i], "--dir") == 0 && valued) {
            o.dir = argv[++i];
        } else if (std::strcmp(argv[i], "--title") == 0 && valued) {
            o.title = argv[++i];
        } else if (std::strcmp(argv[i], "--ocr") == 0 && valued) {
            // Base 0 accepts C notation: "0x10" is 16 and "010" is 8.
            if (!number(argv[++i], 0, &o.lang)) return false;
        } else {
            return false;
        }
    }
    // Zero pages is the default, so --pages and --dir are both required. The range check also
    // makes the later cast to uint32_t lossless.
    return !o.dir.empty() && o.pages >= 1 && o.pages <= FMTLIB_L_PDF_PAGE_MAX;
}

// The version-2 sRGB profile of icc-profiles-free and the Helvetica-metric face of
// fonts-urw-base35, which a PDF/A-1b file embeds.
constexpr const char kSrgbProfile[] = "/usr/share/color/icc/sRGB.icc";
constexpr const char kTextFont[] = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1";

bool read_all(const char* path, std::vector<uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // An empty file counts as a failure, so callers never pass on a zero length.
    return in.is_open() && !in.bad() && !out.empty();
}

// The profile deflated, as the output intent's stream carries it.
bool deflated(std::vector<uint8_t>& data) {
    // compressBound gives the worst case, so the buffer cannot prove too small. compress then
    // replaces size with the real length, to which the vector is trimmed.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::vector<uint8_t> out(size);
    if (compress(out.data(), &size, data.data(), static_cast<uLong>(data.size())) != Z_OK) {
        return false;
    }
    out.resize(size);
    data = std::move(out);
    return true;
}

}  // namespace

// Prints the registered blank fields, then one line "page P objects N" per page.
int run_lpdf_sections(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) return usage();
    const uint32_t pages = static_cast<uint32_t>(o.pages);
    fmtlib_testing::LpdfSectionDriver driver(o.dir, pages);
    FMTLIBPdfFileParam& file = driver.file().pdf;
    file.title = o.title;
    // The file parameters take raw pointers into these vectors, so they live at function scope and
    // must not be resized before write_document returns.
    std::vector<uint8_t> profile, font;
    if (o.pdfa) {
        // The profile is deflated last, so icc_length below is the compressed size, while the font
        // goes in as read.
        if (!read_all(kSrgbProfile, profile) || !read_all(kTextFont, font) || !deflated(profile)) {
            std::fprintf(stderr, "fmtlib-cli lpdf-sections: cannot read %s or %s\n", kSrgbProfile,
                         kTextFont);
            return 1;
        }
        file.archive_type = 2;
        file.archive_color_space = 1;
        file.icc_data = profile.data();
        file.icc_length = static_cast<uint32_t>(profile.size());
        file.font_data = font.data();
        file.font_length = static_cast<uint32_t>(font.size());
        driver.version = 0x0401;
    }
    driver.ocr_lang = static_cast<int32_t>(o.lang);
    const int r = driver.write_document(pages);
    if (r != 0) {
        std::fprintf(stderr, "fmtlib-cli lpdf-sections: failed (0x%x)\n", static_cast<unsigned>(r));
        return 1;
    }
    // Reached only after a successful write, so a failed run never asks to keep its files.
    driver.keep_files();
    std::fputs(driver.slot_listing().c_str(), stdout);
    for (uint32_t p = 0; p < pages; ++p) {
        std::printf("page %u objects %u\n", p + 1, driver.disk()->hint.page_objects[p]);
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace fmtlib_cli
