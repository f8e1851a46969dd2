/*
 * Produces the pixels of an emulated page and packs them for transfer. An ImageSource either holds
 * samples parsed from a binary PNM file or is empty, which makes render draw the test pattern.
 * render returns tightly packed rows for the requested geometry, and encodeVell or encodeJpeg
 * turns such rows into a compressed stream. The encoders check the row buffer against the given
 * size before reading it, and failures come back as an empty optional.
 */
#include "tools/device-emulator/PageImage.h"

#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "FWKCommunication/vell/vell.h"

namespace device_emulator {
namespace {

// Bounds the sample count: 65535 × 65535 × 3 is below 2^34, so the size computed from a header
// fits in 64 bits.
constexpr std::uint32_t kMaxPnmSide = 65535;

// Reads one header token of a PNM file, skipping white space and comments.
bool pnmToken(std::span<const std::uint8_t> bytes, std::size_t& pos, std::uint32_t& value) {
    while (pos < bytes.size()) {
        const std::uint8_t c = bytes[pos];
        if (c == '#') {
            while (pos < bytes.size() && bytes[pos] != '\n') ++pos;
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++pos;
        } else {
            break;
        }
    }
    // The 64-bit accumulator lets the range check see the overflow before narrowing: 4294967295
    // passes, 4294967296 fails. Reading stops on the first non-digit without consuming it, and a
    // token with no digits is a failure.
    std::uint64_t v = 0;
    const std::size_t start = pos;
    while (pos < bytes.size() && bytes[pos] >= '0' && bytes[pos] <= '9') {
        v = v * 10 + (bytes[pos] - '0');
        if (v > 0xFFFFFFFFu) return false;
        ++pos;
    }
    value = static_cast<std::uint32_t>(v);
    return pos > start;
}

std::uint8_t grey(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    // The weights add up to 1000, so white stays 255; pure red gives 255 × 299 / 1000 = 76,
    // rounded down.
    return static_cast<std::uint8_t>((r * 299u + g * 587u + b * 114u) / 1000u);
}

// manager must stay the first member: jpegErrorExit casts libjpeg's pointer to it back to the
// whole struct to reach jump.
struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// libjpeg does not expect error_exit to return, and its default handler ends the process. The jump
// lands in the setjmp branch of jpegCompress, which returns false.
void jpegErrorExit(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// Only plain locals here: the error path leaves by longjmp.
bool jpegCompress(const std::uint8_t* rows, std::uint32_t width, std::uint32_t height,
                  std::uint32_t channels, int quality, unsigned char** out,
                  unsigned long* outSize) {
    jpeg_compress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpegErrorExit;
    if (setjmp(error.jump) != 0) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    // With a null *out, libjpeg allocates the buffer itself and enlarges it as needed; after a
    // successful finish it belongs to the caller.
    jpeg_mem_dest(&info, out, outSize);
    info.image_width = width;
    info.image_height = height;
    info.input_components = static_cast<int>(channels);
    info.in_color_space = channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on in_color_space, so that is set first, and they install their own
    // quantization tables, so the quality follows.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    const std::size_t stride = std::size_t{width} * channels;
    while (info.next_scanline < info.image_height) {
        // libjpeg's row type is not const, but compression only reads the samples. Each write
        // advances next_scanline, which ends the loop.
        JSAMPROW row = const_cast<JSAMPROW>(rows + info.next_scanline * stride);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

std::uint32_t appendToVector(const std::uint8_t* src, std::uint32_t count, void* user) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(user);
    out->insert(out->end(), src, src + count);
    return count;
}

}  // namespace

std::optional<ImageSource> ImageSource::fromPnmFile(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error != nullptr) *error = "cannot open " + path;
        return std::nullopt;
    }
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    return fromPnm(bytes, error);
}

std::optional<ImageSource> ImageSource::fromPnm(std::span<const std::uint8_t> bytes,
                                                std::string* error) {
    auto bad = [&](const char* message) -> std::optional<ImageSource> {
        if (error != nullptr) *error = message;
        return std::nullopt;
    };
    if (bytes.size() < 2 || bytes[0] != 'P' || (bytes[1] != '5' && bytes[1] != '6')) {
        return bad("not a binary PNM file (P5 or P6)");
    }
    std::size_t pos = 2;
    std::uint32_t width = 0, height = 0, maxval = 0;
    if (!pnmToken(bytes, pos, width) || !pnmToken(bytes, pos, height) ||
        !pnmToken(bytes, pos, maxval) || pos >= bytes.size()) {
        return bad("bad PNM header");
    }
    ++pos;  // the single white-space byte before the samples
    if (width == 0 || height == 0 || width > kMaxPnmSide || height > kMaxPnmSide) {
        return bad("PNM size out of range");
    }
    if (maxval != 255) return bad("only PNM files with maxval 255 are supported");
    ImageSource source;
    source.width_ = width;
    source.height_ = height;
    source.channels_ = bytes[1] == '5' ? 1 : 3;
    const std::size_t size = std::size_t{width} * height * source.channels_;
    // pos is at most bytes.size() here, because the header check required one more byte, so the
    // subtraction cannot wrap. A 2 × 2 P6 file needs 12 sample bytes; bytes beyond those are
    // ignored.
    if (bytes.size() - pos < size) return bad("PNM file is shorter than its header says");
    source.pixels_.assign(bytes.begin() + static_cast<std::ptrdiff_t>(pos),
                          bytes.begin() + static_cast<std::ptrdiff_t>(pos + size));
    return source;
}

std::vector<std::uint8_t> ImageSource::render(const PageGeometry& g, std::uint32_t page) const {
    const std::size_t stride = g.bytesPerRow();
    std::vector<std::uint8_t> rows(stride * g.height);
    std::uint8_t* out = rows.data();
    for (std::uint32_t y = 0; y < g.height; ++y) {
        if (pixels_.empty()) {
            // The origin is added so that the pattern is fixed to the glass: windows at different
            // origins show different parts of the same pattern.
            const std::uint32_t py = y + g.originY;
            for (std::uint32_t x = 0; x < g.width; ++x) {
                const std::uint32_t px = x + g.originX;
                // Squares are 64 pixels wide and alternate like a chessboard: px 70, py 10 gives 1
                // + 0, which is odd, so a gradient. Only the flat squares depend on the page:
                // channel 0 is 30 on page 0 and 70 on page 1, wrapping modulo 256.
                const bool flat = (((px >> 6) + (py >> 6)) & 1u) == 0;
                for (std::uint32_t c = 0; c < g.channels; ++c) {
                    *out++ = flat ? static_cast<std::uint8_t>(page * 40u + c * 60u + 30u)
                                  : static_cast<std::uint8_t>(px + py + c * 85u);
                }
            }
        } else {
            // Nearest-neighbour scaling of the whole image to the window; origin and page play no
            // part. With 100 source rows and 300 output rows, y = 299 gives 99, so the index stays
            // below height_.
            const std::uint64_t sy = std::uint64_t{y} * height_ / g.height;
            const std::uint8_t* srcRow = pixels_.data() + sy * width_ * channels_;
            for (std::uint32_t x = 0; x < g.width; ++x) {
                // The division comes before the multiplication by channels_, so s points at the
                // start of a pixel: x = 5, width_ 4, g.width 10 gives pixel 2, byte 6 in a colour
                // source.
                const std::uint8_t* s = srcRow + std::uint64_t{x} * width_ / g.width * channels_;
                if (g.channels == channels_) {
                    for (std::uint32_t c = 0; c < g.channels; ++c) *out++ = s[c];
                } else if (g.channels == 1) {
                    *out++ = grey(s[0], s[1], s[2]);
                } else {
                    *out++ = s[0];
                    *out++ = s[0];
                    *out++ = s[0];
                }
            }
        }
    }
    if (g.blackAndWhite) {
        // The threshold works on single samples: 127 becomes 0 and 128 becomes 255.
        for (auto& v : rows) v = v < 128 ? 0 : 255;
    }
    return rows;
}

std::optional<std::vector<std::uint8_t>> encodeVell(std::span<const std::uint8_t> rows,
                                                    std::uint32_t width, std::uint32_t height,
                                                    std::uint32_t channels) {
    const std::size_t stride = std::size_t{width} * channels;
    if (width == 0 || height == 0 || rows.size() < stride * height) return std::nullopt;
    std::vector<std::uint8_t> stream;
    vell_handle* handle =
        vell_encode_alloc(vell_img_dimension{width, height, channels * 8}, appendToVector, &stream);
    if (handle == nullptr) return std::nullopt;
    std::uint32_t result = VELL_OK;
    // Stops at the first line that fails. The handle is freed either way, and a partly written
    // stream is dropped, not returned.
    for (std::uint32_t y = 0; y < height && result == VELL_OK; ++y) {
        result = vell_encode_line(handle, rows.data() + y * stride);
    }
    vell_encode_free(handle);
    if (result != VELL_OK) return std::nullopt;
    return stream;
}

std::optional<std::vector<std::uint8_t>> encodeJpeg(std::span<const std::uint8_t> rows,
                                                    std::uint32_t width, std::uint32_t height,
                                                    std::uint32_t channels, int quality) {
    if (width == 0 || height == 0 || (channels != 1 && channels != 3) ||
        rows.size() < std::size_t{width} * channels * height) {
        return std::nullopt;
    }
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const bool ok = jpegCompress(rows.data(), width, height, channels, quality, &buffer, &size);
    std::optional<std::vector<std::uint8_t>> result;
    // The bytes are copied into the result before the buffer goes; libjpeg allocated it with
    // malloc, so std::free is its counterpart.
    if (ok && buffer != nullptr) result.emplace(buffer, buffer + size);
    std::free(buffer);
    return result;
}

}  // namespace device_emulator
