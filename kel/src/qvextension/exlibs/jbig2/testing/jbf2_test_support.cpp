/*
 * Makes test pages and turns coded JBIG2 streams back into packed rows by two routes: the jbf2_pdf
 * functions in this process and the jbig2dec command run through the shell. Both routes take an
 * embedded page stream with optional global segments, so a caller can hold their rows against each
 * other or against the page that was coded. The command route passes its data through scratch
 * files in /tmp and reads the resulting PBM.
 */
#include "kel/src/qvextension/exlibs/jbig2/testing/jbf2_test_support.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_pdf.h"

qvccitt_testing::BitPage jbf2_solid_page(std::uint32_t width, std::uint32_t height) {
    qvccitt_testing::BitPage page = qvccitt_testing::blank_page(width, height);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            page.set(x, y);
        }
    }
    return page;
}

qvccitt_testing::BitPage jbf2_random_page(std::uint32_t width, std::uint32_t height,
                                          std::uint32_t seed) {
    qvccitt_testing::BitPage page = qvccitt_testing::blank_page(width, height);
    // The raw mt19937 output is used without a distribution, so a seed gives the same page with
    // every standard library.
    std::mt19937 random(seed);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            if (random() % 2 == 0) {
                page.set(x, y);
            }
        }
    }
    return page;
}

qvccitt_testing::BitPage jbf2_text_like_page(std::uint32_t width, std::uint32_t height,
                                             std::uint32_t seed) {
    qvccitt_testing::BitPage page = qvccitt_testing::text_page(width, height, seed);
    // Row 3 becomes a copy of row 2; lower pages are left as drawn, which also keeps both row
    // numbers in range.
    if (height > 4) {
        std::copy_n(page.row(2), page.row_bytes(), page.row(3));
    }
    return page;
}

namespace {

// A scratch file holding bytes; empty path when it cannot be written.
std::string scratch_file(const std::vector<std::uint8_t>& bytes) {
    char path[] = "/tmp/jbf2_in_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) {
        return {};
    }
    // A short write counts as a failure and gives the same empty path as a failed mkstemp.
    const bool written =
        write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    close(fd);
    return written ? std::string(path) : std::string();
}

}  // namespace

std::vector<std::uint8_t> jbf2_jbig2dec_page(const std::vector<std::uint8_t>& stream,
                                             const std::vector<std::uint8_t>& globals) {
    const std::string in = scratch_file(stream);
    const std::string global_file = globals.empty() ? std::string() : scratch_file(globals);
    std::vector<std::uint8_t> rows;
    if (in.empty() || (!globals.empty() && global_file.empty())) {
        return rows;
    }
    const std::string out = in + ".pbm";
    // JBF2_JBIG2DEC_VERBOSE=1 shows what jbig2dec says.
    const bool verbose = std::getenv("JBF2_JBIG2DEC_VERBOSE") != nullptr;
    // The global segments must come before the page stream on the command line; without them the
    // empty name only leaves an extra blank.
    const std::string command = "jbig2dec -e -t pbm -o " + out + " " + global_file + " " + in +
                                (verbose ? " >&2" : " > /dev/null 2>&1");
    if (std::system(command.c_str()) == 0) {
        std::ifstream file(out, std::ios::binary);
        std::string magic;
        std::uint32_t width = 0, height = 0;
        file >> magic >> width >> height;
        // Exactly one whitespace byte separates the PBM header from the raster. Skipping more
        // could eat pixel bytes that happen to look like blanks.
        file.get();
        rows.assign(std::istreambuf_iterator<char>(file), {});
    }
    unlink(in.c_str());
    if (!global_file.empty()) {
        unlink(global_file.c_str());
    }
    unlink(out.c_str());
    return rows;
}

Jbf2Decoded jbf2_pdf_page(const std::vector<std::uint8_t>& stream,
                          const std::vector<std::uint8_t>& globals) {
    Jbf2Decoded out;
    JBF2Pdf* decoder = jbf2_pdf_new();
    // Globals go in first because the segments of the page may refer to them.
    if (!globals.empty()) {
        jbf2_pdf_decode_global(decoder, globals.data(), static_cast<std::uint32_t>(globals.size()));
    }
    jbf2_pdf_decode_bitmap(decoder, stream.data(), static_cast<std::uint32_t>(stream.size()));
    out.error = jbf2_pdf_get_errno(decoder);
    out.width = jbf2_pdf_get_width(decoder);
    out.height = jbf2_pdf_get_height(decoder);
    const std::size_t stride = (std::size_t{out.width} + 7) / 8;
    // The rows end at the first null line, whatever the error code, so the rows of a partly
    // decoded page are kept.
    for (std::int32_t y = 0; jbf2_pdf_get_line(decoder, y) != nullptr; ++y) {
        const std::uint8_t* row = jbf2_pdf_get_line(decoder, y);
        out.rows.insert(out.rows.end(), row, row + stride);
    }
    jbf2_pdf_free(decoder);
    return out;
}
