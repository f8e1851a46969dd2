/*
 * Turns a QImage into a GIF file held in memory. Pixels are split into three colour planes,
 * reduced to indices into a palette of at most 256 colours, then written row by row through
 * giflib. Its output callback appends to the vector that becomes the result, and a failure at a
 * step that is checked gives no value.
 */
#include <gif_lib.h>

#include <QImage>
#include <memory>

#include "VRT-CocoaPDE/TRAVFramework/ImageEncoders.h"

namespace trav {
namespace {

// giflib takes a count other than `length` as a failed write, so the full length is returned.
int appendToVector(GifFileType* gif, const GifByteType* bytes, int length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    out->insert(out->end(), bytes, bytes + length);
    return length;
}

// Closes the handle on the early returns; the close result is dropped there because the encoding
// has already failed.
struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        EGifCloseFile(gif, &error);
    }
};

}  // namespace

std::optional<std::vector<std::uint8_t>> EncodeGif(const QImage& source) {
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    // GIF stores width and height in 16 bits, so 65535 is the largest side.
    if (image.isNull() || image.width() > 0xFFFF || image.height() > 0xFFFF) return std::nullopt;
    const auto width = static_cast<unsigned>(image.width());
    const auto height = static_cast<unsigned>(image.height());
    const std::size_t pixels = static_cast<std::size_t>(width) * height;
    std::vector<GifByteType> red(pixels), green(pixels), blue(pixels), indices(pixels);
    for (unsigned y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(static_cast<int>(y)));
        for (unsigned x = 0; x < width; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * width + x;
            red[at] = static_cast<GifByteType>(qRed(row[x]));
            green[at] = static_cast<GifByteType>(qGreen(row[x]));
            blue[at] = static_cast<GifByteType>(qBlue(row[x]));
        }
    }
    // In and out: the quantizer may lower it, but the map below still takes all 256 entries, the
    // unused ones staying black.
    int colours = 256;
    GifColorType palette[256] = {};
    if (GifQuantizeBuffer(width, height, &colours, red.data(), green.data(), blue.data(),
                          indices.data(), palette) != GIF_OK) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> out;
    int error = 0;
    // `out` is declared first so that it outlives the handle, whose closing still writes to it.
    std::unique_ptr<GifFileType, GifCloser> gif(EGifOpen(&out, appendToVector, &error));
    if (!gif) return std::nullopt;
    std::unique_ptr<ColorMapObject, decltype(&GifFreeMapObject)> map(GifMakeMapObject(256, palette),
                                                                     &GifFreeMapObject);
    if (!map ||
        EGifPutScreenDesc(gif.get(), static_cast<int>(width), static_cast<int>(height), 8, 0,
                          map.get()) != GIF_OK ||
        EGifPutImageDesc(gif.get(), 0, 0, static_cast<int>(width), static_cast<int>(height), false,
                         nullptr) != GIF_OK) {
        return std::nullopt;
    }
    for (unsigned y = 0; y < height; ++y) {
        if (EGifPutLine(gif.get(), indices.data() + static_cast<std::size_t>(y) * width,
                        static_cast<int>(width)) != GIF_OK) {
            return std::nullopt;
        }
    }
    // Released and closed by hand because closing writes the GIF trailer, and a failure there must
    // be reported.
    GifFileType* done = gif.release();
    if (EGifCloseFile(done, &error) != GIF_OK) return std::nullopt;
    return out;
}

}  // namespace trav
