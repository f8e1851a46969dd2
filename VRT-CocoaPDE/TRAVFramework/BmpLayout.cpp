/*
 * Brings BMP files held in memory into one layout, and encodes a QImage as a file of that layout.
 * VerticalReverse decodes the header fields into a BmpHeader, checks them against the buffer and
 * then builds a second buffer that it swaps in at the very end, so a refusal leaves the caller's
 * bytes as they were. EncodeBmp writes a new file from scratch. Both paths share the little-endian
 * writers and strideOf, so they pad rows alike.
 */
#include "VRT-CocoaPDE/TRAVFramework/BmpLayout.h"

#include <QImage>
#include <bit>
#include <climits>
#include <cstring>

namespace trav {
namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::size_t kHeadersSize = kFileHeaderSize + kInfoHeaderSize;
constexpr std::uint32_t kBiRgb = 0, kBiBitfields = 3;
static_assert(std::endian::native == std::endian::little, "pixels are read as B, G, R, A bytes");

std::uint32_t readDword(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}
std::uint16_t readWord(const std::uint8_t* at) {
    return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}

// Rows are padded to whole 32-bit words: 3 pixels at 24 bits are 72 bits, (72 + 31) / 32 = 3
// words, so 12 bytes. The 64-bit product cannot overflow for a 32-bit width.
std::uint64_t strideOf(std::uint64_t width, unsigned bitsPerPixel) {
    return (width * bitsPerPixel + 31) / 32 * 4;
}

struct BmpHeader {
    std::uint32_t pixelOffset, infoSize, compression;
    std::int32_t width, height, xResolution, yResolution;
    unsigned bitsPerPixel;
};

// Reads as far as byte 45 without a check of its own; the caller must have made sure of
// kHeadersSize bytes. The initialisers follow the member order of BmpHeader, not the order in the
// file.
BmpHeader readHeader(const std::vector<std::uint8_t>& d) {
    return {readDword(&d[10]),
            readDword(&d[14]),
            readDword(&d[30]),
            static_cast<std::int32_t>(readDword(&d[18])),
            static_cast<std::int32_t>(readDword(&d[22])),
            static_cast<std::int32_t>(readDword(&d[38])),
            static_cast<std::int32_t>(readDword(&d[42])),
            readWord(&d[28])};
}

// 32-bit bitfields that are the plain blue, green, red byte order.
bool plainBitfields(const std::vector<std::uint8_t>& d, const BmpHeader& h) {
    const std::size_t masks = h.infoSize >= 52 ? kFileHeaderSize + 40 : kHeadersSize;
    // headerFitsData has already shown that pixelOffset lies within the data, so masks that end
    // before it can be read without leaving the buffer.
    if (masks + 12 > h.pixelOffset) return false;
    return readDword(&d[masks]) == 0x00FF0000u && readDword(&d[masks + 4]) == 0x0000FF00u &&
           readDword(&d[masks + 8]) == 0x000000FFu;
}

// Every header field the flip relies on agrees with the data it was given.
bool headerFitsData(const std::vector<std::uint8_t>& d, const BmpHeader& h) {
    // INT_MIN is refused because its magnitude does not fit a positive 32-bit height.
    if (h.infoSize < kInfoHeaderSize || h.width <= 0 || h.height == 0 || h.height == INT_MIN) {
        return false;
    }
    // An offset beyond the data must be refused here, or the unsigned subtraction below would wrap
    // to a huge value.
    if (h.pixelOffset < kFileHeaderSize + h.infoSize || h.pixelOffset > d.size()) return false;
    const std::uint64_t stride = strideOf(static_cast<std::uint64_t>(h.width), h.bitsPerPixel);
    const std::uint64_t rows =
        static_cast<std::uint64_t>(h.height < 0 ? -std::int64_t{h.height} : h.height);
    // Dividing avoids a product of rows and stride that could overflow. With 24 bytes of pixels
    // and a stride of 12, two rows fit; with 23 bytes the quotient is 1 and two rows are refused.
    return stride > 0 && rows <= (d.size() - h.pixelOffset) / stride;
}

bool supportedDepth(unsigned bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 24 || bits == 32;
}

}  // namespace

void WriteDword(std::uint8_t* buffer, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) buffer[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void WriteWord(std::uint8_t* buffer, std::uint16_t value) {
    buffer[0] = static_cast<std::uint8_t>(value);
    buffer[1] = static_cast<std::uint8_t>(value >> 8);
}

int VerticalReverse(std::vector<std::uint8_t>* data) {
    if (data == nullptr) return -50;
    if (data->size() < kHeadersSize) return kBmpConvertFailed;
    const BmpHeader h = readHeader(*data);
    if (!supportedDepth(h.bitsPerPixel)) return kBmpConvertFailed;
    const bool bitfields = h.compression == kBiBitfields && h.bitsPerPixel == 32;
    if ((h.compression != kBiRgb && !bitfields) || !headerFitsData(*data, h)) {
        return kBmpConvertFailed;
    }
    if (bitfields && !plainBitfields(*data, h)) return kBmpConvertFailed;
    // Nothing to change, so the copy is skipped. A 32-bit image never takes this exit, since its
    // pixels still have to be narrowed.
    if (h.height > 0 && h.xResolution == kPixelsPerMetreAt72Dpi &&
        h.yResolution == kPixelsPerMetreAt72Dpi && h.bitsPerPixel != 32) {
        return 0;
    }
    try {
        const unsigned outBits = h.bitsPerPixel == 32 ? 24 : h.bitsPerPixel;
        const std::size_t inStride = strideOf(static_cast<std::uint64_t>(h.width), h.bitsPerPixel);
        const std::size_t outStride = strideOf(static_cast<std::uint64_t>(h.width), outBits);
        const bool topDown = h.height < 0;
        const std::size_t rows = topDown ? static_cast<std::size_t>(-std::int64_t{h.height})
                                         : static_cast<std::size_t>(h.height);
        // Same length and zero-filled, so row padding and the space freed by narrowing 32 bits to
        // 24 read as zero.
        std::vector<std::uint8_t> out(data->size(), 0);
        // Brings over the headers and the colour table; the field writes below patch this copy and
        // so must follow it.
        std::memcpy(out.data(), data->data(), h.pixelOffset);
        WriteDword(&out[22], static_cast<std::uint32_t>(rows));
        WriteDword(&out[38], kPixelsPerMetreAt72Dpi);
        WriteDword(&out[42], kPixelsPerMetreAt72Dpi);
        WriteWord(&out[28], static_cast<std::uint16_t>(outBits));
        // Clearing the low word is enough: compression is 0 or 3 at this point, so the high word
        // is already zero.
        WriteWord(&out[30], 0);
        for (std::size_t r = 0; r < rows; ++r) {
            // Output rows run bottom-up. With 2 top-down rows, output row 0 comes from row 1 and
            // output row 1 from row 0.
            const std::size_t from = topDown ? rows - 1 - r : r;
            const std::uint8_t* in = data->data() + h.pixelOffset + from * inStride;
            std::uint8_t* to = out.data() + h.pixelOffset + r * outStride;
            if (h.bitsPerPixel != 32) {
                std::memcpy(to, in, inStride);
                continue;
            }
            for (std::int32_t x = 0; x < h.width; ++x, in += 4, to += 3) {
                to[0] = in[0], to[1] = in[1], to[2] = in[2];
            }
        }
        // The swap comes after everything that can throw, so a failed allocation leaves the
        // caller's data intact.
        data->swap(out);
        return 0;
    } catch (...) {
        return kBmpConvertFailed;
    }
}

std::optional<std::vector<std::uint8_t>> EncodeBmp(const QImage& source) {
    // These two formats already keep blue, green and red in the first three bytes of each pixel,
    // so they are read without a conversion.
    const QImage image =
        source.format() == QImage::Format_RGB32 || source.format() == QImage::Format_ARGB32
            ? source
            : source.convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) return std::nullopt;
    const auto width = static_cast<std::uint64_t>(image.width());
    const auto height = static_cast<std::uint64_t>(image.height());
    const std::uint64_t stride = strideOf(width, 24);
    const std::uint64_t total = kHeadersSize + stride * height;
    // Tested before the allocation and before the casts that narrow the sizes to 32 bits.
    if (total > UINT32_MAX) return std::nullopt;
    std::vector<std::uint8_t> file(static_cast<std::size_t>(total), 0);
    std::uint8_t* header = file.data();
    header[0] = 'B', header[1] = 'M';
    WriteDword(header + 2, static_cast<std::uint32_t>(total));
    WriteDword(header + 10, kHeadersSize);
    WriteDword(header + 14, kInfoHeaderSize);
    WriteDword(header + 18, static_cast<std::uint32_t>(width));
    WriteDword(header + 22, static_cast<std::uint32_t>(height));
    WriteWord(header + 26, 1);
    WriteWord(header + 28, 24);
    WriteDword(header + 34, static_cast<std::uint32_t>(stride * height));
    WriteDword(header + 38, kPixelsPerMetreAt72Dpi);
    WriteDword(header + 42, kPixelsPerMetreAt72Dpi);
    // Rows bottom-up; a 32-bit pixel is B, G, R, A in memory on this little-endian host.
    for (std::uint64_t y = 0; y < height; ++y) {
        const std::uint8_t* in = image.constScanLine(static_cast<int>(height - 1 - y));
        std::uint8_t* out = file.data() + kHeadersSize + y * stride;
        for (std::uint64_t x = 0; x < width; ++x, in += 4, out += 3) {
            out[0] = in[0], out[1] = in[1], out[2] = in[2];
        }
    }
    return file;
}

}  // namespace trav
