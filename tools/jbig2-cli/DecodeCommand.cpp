/*
 * Decodes one JBIG2 page, with an optional stream of global segments, and writes it as a binary
 * PBM. jbig2_cli_decode reads both files into memory, gives the globals and then the page to a
 * single decoder, and hands that decoder to write_pbm. The decode calls leave their outcome in the
 * decoder, so its error number is read after each one and report turns it into a message.
 */
#include "tools/jbig2-cli/DecodeCommand.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_error.h"
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_pdf.h"

namespace {

bool read_file(const char* path, std::vector<std::uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "jbig2-cli: cannot read %s\n", path);
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    // The decoder takes 32-bit lengths; a larger size would be cut short by the casts in
    // jbig2_cli_decode.
    if (bytes.size() > 0xFFFFFFFFU) {
        std::fprintf(stderr, "jbig2-cli: %s is too large\n", path);
        return false;
    }
    return true;
}

bool write_pbm(const JBF2Pdf* decoder, std::FILE* out) {
    const std::uint32_t width = jbf2_pdf_get_width(decoder);
    const std::uint32_t height = jbf2_pdf_get_height(decoder);
    // PBM rows are padded to whole bytes: width 10 gives (10 + 7) / 8 = 2. Widening first keeps
    // the addition from wrapping for widths near the 32-bit limit.
    const std::size_t stride = (std::size_t{width} + 7) / 8;
    std::fprintf(out, "P4\n%u %u\n", width, height);
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = jbf2_pdf_get_line(decoder, static_cast<std::int32_t>(y));
        if (row == nullptr || std::fwrite(row, 1, stride, out) != stride) {
            return false;
        }
    }
    // Brings out write errors still held in the stream's buffer.
    return std::fflush(out) == 0;
}

int report(const JBF2Pdf* decoder, const char* what) {
    JBF2Error error = jbf2_pdf_get_errno(decoder);
    const char* text = jbf2_error_string(&error);
    std::fprintf(stderr, "jbig2-cli: %s: error %d (%s)\n", what, error,
                 text != nullptr ? text : "unknown");
    // Returned so that the caller can use it directly as its status.
    return 1;
}

}  // namespace

// globals_path may be null, page_path may not. out stays open for the caller.
int jbig2_cli_decode(const char* globals_path, const char* page_path, std::FILE* out) {
    std::vector<std::uint8_t> globals;
    std::vector<std::uint8_t> page;
    if ((globals_path != nullptr && !read_file(globals_path, globals)) ||
        !read_file(page_path, page)) {
        return 1;
    }
    JBF2Pdf* decoder = jbf2_pdf_new();
    if (decoder == nullptr) {
        std::fprintf(stderr, "jbig2-cli: no memory for the decoder\n");
        return 1;
    }
    int status = 0;
    if (globals_path != nullptr) {
        jbf2_pdf_decode_global(decoder, globals.data(), static_cast<std::uint32_t>(globals.size()));
    }
    if (jbf2_pdf_get_errno(decoder) != 0) {
        status = report(decoder, globals_path);
    } else {
        jbf2_pdf_decode_bitmap(decoder, page.data(), static_cast<std::uint32_t>(page.size()));
        if (jbf2_pdf_get_errno(decoder) != 0) {
            // No error but a width of 0 means the data held no page.
            status = report(decoder, page_path);
        } else if (jbf2_pdf_get_width(decoder) == 0) {
            std::fprintf(stderr, "jbig2-cli: %s has no page\n", page_path);
            status = 1;
        } else if (!write_pbm(decoder, out)) {
            std::fprintf(stderr, "jbig2-cli: cannot write the output\n");
            status = 1;
        }
    }
    // Each path after the decoder's creation ends here, and write_pbm has finished with the
    // decoder's rows by then.
    jbf2_pdf_free(decoder);
    return status;
}
