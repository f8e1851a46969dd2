// Windows bitmap, bottom-up: each row is written at its place as it arrives, so the page never
// sits in memory. 1-bit and 8-bit rows get a gray palette (a set bit is white).
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/imageio/ImageWriters.h"

namespace platform::imageio {

namespace {

// The file header takes 14 bytes and the info header 40; the palette, if there is one, follows
// directly.
constexpr std::size_t kHeaderBytes = 14 + 40;

// Bitmap fields are little-endian whatever the machine: 0x1234 is stored as 34 12.
void put16(std::uint8_t* at, std::uint16_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}
void put32(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Pixel data start behind the palette: at 54 + 2 * 4 = 62 for 1-bit, 54 + 256 * 4 = 1078 for 8-bit
// and 54 for RGB. Fields not set stay zero, which for the compression field means uncompressed. A
// positive height marks the rows as bottom-up, and writeRows depends on that.
std::vector<std::uint8_t> header(const ImageRows& rows, std::uint16_t bits, std::uint32_t colours,
                                 std::uint32_t stride) {
    const std::uint32_t offset = static_cast<std::uint32_t>(kHeaderBytes + colours * 4);
    const auto height = static_cast<std::uint32_t>(rows.height());
    std::vector<std::uint8_t> h(offset, 0);
    h[0] = 'B';
    h[1] = 'M';
    put32(&h[2], offset + stride * height);
    put32(&h[10], offset);
    put32(&h[14], 40);
    put32(&h[18], static_cast<std::uint32_t>(rows.width()));
    put32(&h[22], height);
    put16(&h[26], 1);
    put16(&h[28], bits);
    put32(&h[34], stride * height);
    put32(&h[38], pixelsPerMetre(rows.dpiX()));
    put32(&h[42], pixelsPerMetre(rows.dpiY()));
    put32(&h[46], colours);
    for (std::uint32_t i = 0; i < colours; ++i) {
        // Two colours give levels 0 and 255, 256 colours give 0 to 255. Only three bytes are set,
        // as the fourth of each palette entry is reserved and stays zero.
        const auto level = static_cast<std::uint8_t>(colours == 2 ? i * 255 : i);
        std::memset(&h[kHeaderBytes + i * 4], level, 3);
    }
    return h;
}

// pwrite may take only part of the data, so the rest is offered again at the advanced offset.
bool writeAll(int fd, const std::uint8_t* data, std::size_t size, off_t offset) {
    while (size > 0) {
        const ssize_t done = ::pwrite(fd, data, size, offset);
        if (done <= 0) return false;
        data += done;
        size -= static_cast<std::size_t>(done);
        offset += done;
    }
    return true;
}

bool writeRows(int fd, ImageRows& rows, std::size_t offset, std::uint32_t stride) {
    // Only pixel bytes are overwritten below, so the padding at the end of the line stays zero for
    // each row.
    std::vector<std::uint8_t> line(stride, 0);
    for (std::size_t y = 0; y < rows.height(); ++y) {
        const auto row = rows.next();
        if (!row) return false;
        if (rows.layout() == RowLayout::rgb24) {
            const std::uint8_t* in = row->data();
            for (std::size_t x = 0; x < rows.width(); ++x, in += 3) {
                // Bitmaps store blue first, the incoming rows red first.
                line[3 * x] = in[2];
                line[3 * x + 1] = in[1];
                line[3 * x + 2] = in[0];
            }
        } else {
            std::memcpy(line.data(), row->data(), row->size());
        }
        // With 5 rows, row 0 goes to offset + 4 * stride and row 4 to offset itself.
        const std::size_t at = offset + (rows.height() - 1 - y) * std::size_t{stride};
        if (!writeAll(fd, line.data(), line.size(), static_cast<off_t>(at))) return false;
    }
    return true;
}

}  // namespace

std::uint32_t pixelsPerMetre(double dpi) {
    // The negated test also catches NaN. 300 dpi gives 300 / 0.0254, rounded to 11811; 0 stands
    // for an unknown resolution.
    if (!(dpi > 0) || dpi > 1e6) return 0;
    return static_cast<std::uint32_t>(std::lround(dpi / 0.0254));
}

bool writeBMP(const std::string& path, ImageRows& rows) {
    const std::uint16_t bits = rows.layout() == RowLayout::gray1   ? 1
                               : rows.layout() == RowLayout::gray8 ? 8
                                                                   : 24;
    const std::uint32_t colours = bits == 1 ? 2 : bits == 8 ? 256 : 0;
    constexpr std::size_t kMax = std::numeric_limits<std::int32_t>::max();
    if (rows.width() > kMax / 32 || rows.height() > kMax) return false;
    // Rows are padded to whole 32-bit words: 13 RGB pixels are 312 bits, (312 + 31) / 32 = 10
    // words, so 40 bytes.
    const std::size_t stride = (rows.width() * bits + 31) / 32 * 4;
    // The 2048 leaves room for the largest header, 1078 bytes, so the file size still fits its
    // 32-bit field.
    if (stride * rows.height() > std::numeric_limits<std::uint32_t>::max() - 2048) return false;
    const auto head = header(rows, bits, colours, static_cast<std::uint32_t>(stride));
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = writeAll(fd, head.data(), head.size(), 0) &&
              writeRows(fd, rows, head.size(), static_cast<std::uint32_t>(stride));
    // close comes first in the expression so that it runs even after a failed write; its own error
    // fails the file too.
    ok = ::close(fd) == 0 && ok;
    return ok;
}

}  // namespace platform::imageio
