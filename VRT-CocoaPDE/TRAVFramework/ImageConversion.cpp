/*
 * Converts a picture file by decoding it with Qt, encoding it in memory for the requested type and
 * writing the bytes atomically. TIFF, JPEG and PNG go through Qt's writer, while BMP, GIF and JPEG
 * 2000 have encoders of their own. The type number both selects the encoder and indexes the
 * extension table, so the two must stay in step.
 */
#include "VRT-CocoaPDE/TRAVFramework/ImageConversion.h"

#include <strings.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Common/MRVAtomicFileWrite.h"
#include "VRT-CocoaPDE/TRAVFramework/BmpLayout.h"
#include "VRT-CocoaPDE/TRAVFramework/ImageEncoders.h"

namespace trav {
namespace {

// Indexed by ImageFileType; the order must follow the enum's values 0 to 5.
constexpr std::string_view kExtensions[] = {"tiff", "bmp", "gif", "jpg", "png", "jp2"};

std::optional<std::vector<std::uint8_t>> encodeWithQt(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image)) return std::nullopt;
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

std::optional<std::vector<std::uint8_t>> encode(const QImage& image, int type) {
    switch (type) {
        case kImgTIFF:
            return encodeWithQt(image, "tiff");
        case kImgBMP: {
            // The BMP is rearranged in place after encoding; a nonzero result from that step
            // counts as a failed encoding.
            auto bmp = EncodeBmp(image);
            if (!bmp || VerticalReverse(&*bmp) != 0) return std::nullopt;
            return bmp;
        }
        case kImgGIF:
            return EncodeGif(image);
        case kImgJPEG:
            return encodeWithQt(image, "jpeg");
        case kImgPNG:
            return encodeWithQt(image, "png");
        // Reached with kImgJP2 only, since ConvertImgType has already refused types outside 0 to
        // 5.
        default:
            return EncodeJpeg2000(image);
    }
}

std::string withExtension(std::string path, std::string_view extension) {
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    // A dot counts only after the last slash: "/a.b/photo" has no extension and becomes
    // "/a.b/photo.png".
    const bool hasDot = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string current = hasDot ? path.substr(dot + 1) : std::string();
    // Sizes are compared first so that a mere prefix does not match: "scan.PNG" stays for "png",
    // but "scan.jpeg" becomes "scan.jpeg.jpg" for "jpg".
    if (current.size() != extension.size() ||
        strncasecmp(current.c_str(), extension.data(), extension.size()) != 0) {
        path += '.';
        path += extension;
    }
    return path;
}

}  // namespace

std::string_view ImageTypeExtension(int type) {
    return type >= 0 && type <= 5 ? kExtensions[type] : std::string_view();
}

int ConvertImgType(const char* source, const char* destination, int type, bool addExtension) {
    if (source == nullptr || destination == nullptr || type < 0 || type > 5) return -50;
    try {
        QImageReader reader(QString::fromUtf8(source));
        const QImage image = reader.read();
        if (image.isNull()) return kBmpConvertFailed;
        // Encoding finishes before the destination is opened, so a failure up to here leaves an
        // existing file alone.
        const auto bytes = encode(image, type);
        if (!bytes) return kBmpConvertFailed;
        const std::string path =
            addExtension ? withExtension(destination, kExtensions[type]) : std::string(destination);
        return mfp::writeFileAtomically(path, *bytes) ? 0 : kBmpConvertFailed;
    } catch (...) {
        return kBmpConvertFailed;
    }
}

}  // namespace trav
