// Feeds arbitrary bytes to the input parser as a layered page, cut into blocks at sizes taken
// from the first byte, and checks that what it hands out lies inside the current block and
// never exceeds the object's declared size.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::size_t step = 1 + data[0] % 97;
    FMTLIBPdfAllocator allocator{};
    FMTLIBPdfParserState p{};
    if (FmtLibPdfParserInit(0, &p, &allocator) != 0) return 0;
    FmtLibPdfParserInitParam(0, &p);
    FMTLIBPdfParserPageParam in{};
    in.input_kind = 1;
    FmtLibPdfParserSetParam(0, &p, &in);
    int64_t delivered = 0, declared = 0;
    for (std::size_t at = 1; at < size;) {
        const std::size_t n = step < size - at ? step : size - at;
        const std::vector<std::uint8_t> block(data + at, data + at + n);
        at += n;
        if (FmtLibPdfParserSetData(0, &p, block.data(), static_cast<int32_t>(n), nullptr,
                                   nullptr) != 0)
            break;
        int r = 0;
        do {
            FMTLIBPdfParserImage image{};
            const std::uint8_t* out = nullptr;
            int32_t length = 0;
            r = FmtLibPdfParserGetImage(0, &p, &image, &out, &length);
            if (r == 2) declared = image.data_size, delivered = 0;
            if (r == 3 || r == 4) {
                delivered += length;
                if (length < 0 ||
                    (length > 0 && (out < block.data() || out + length > block.data() + n)) ||
                    delivered > declared) {
                    __builtin_trap();
                }
            }
        } while (r > 1);
        if (r < 0) break;
    }
    FmtLibPdfParserEnd(0, &p, &allocator);
    return 0;
}
