// The embedded-stream decoder over arbitrary bytes: the first four bytes (big-endian) give
// the length of the global segments that follow, the rest is the page stream; every row of
// the result page is read (copied out whole, so that the sanitizer checks each row's bytes
// without a traced comparison per byte). Bitmaps are bounded by the decoder's pixel limit and
// counts by its 2^24 limit, which keeps an input within libFuzzer's default memory.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_pdf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4 || size > 0xFFFFFFFFU) {
        return 0;
    }
    const std::size_t declared = std::size_t{data[0]} << 24 | std::size_t{data[1]} << 16 |
                                 std::size_t{data[2]} << 8 | data[3];
    const std::size_t globals = declared < size - 4 ? declared : size - 4;
    JBF2Pdf* decoder = jbf2_pdf_new();
    if (decoder == nullptr) {
        return 0;
    }
    if (globals > 0) {
        jbf2_pdf_decode_global(decoder, data + 4, static_cast<std::uint32_t>(globals));
    }
    const std::uint8_t* page = data + 4 + globals;
    jbf2_pdf_decode_bitmap(decoder, page, static_cast<std::uint32_t>(size - 4 - globals));
    const std::size_t stride = (std::size_t{jbf2_pdf_get_width(decoder)} + 7) / 8;
    std::uint8_t copy[4096];
    for (std::int32_t y = 0; const std::uint8_t* row = jbf2_pdf_get_line(decoder, y); ++y) {
        for (std::size_t done = 0; done < stride; done += sizeof copy) {
            std::memcpy(copy, row + done, std::min(sizeof copy, stride - done));
            // The copy counts as read, so the copying stays.
            asm volatile("" : : "r"(copy) : "memory");
        }
    }
    jbf2_pdf_free(decoder);
    return 0;
}
