/*
 * Measures a watermark picture in points and makes the BMP copy that a print job refers to. Sizing
 * decodes the picture and turns pixels into points by its stored resolution. Copying picks a
 * folder, reserves a new file name there and lets the converter fill the file. The two paths share
 * no state, and both report failure as an empty optional.
 */
#include "VRT-CocoaPDE/WatermarkPDE/WatermarkPicture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QImage>
#include <QImageReader>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "VRT-CocoaPDE/TRAVFramework/ImageConversion.h"

namespace trav::watermark {
namespace {

constexpr double kPointsPerInch = 72.0;
constexpr double kMetresPerInch = 0.0254;

double toPoints(int pixels, int dotsPerMetre) {
    // Without a resolution a pixel counts as one point.
    if (dotsPerMetre <= 0) return pixels;
    // Dots a metre are whole numbers: a resolution given in whole dots an inch comes back.
    double dotsPerInch = dotsPerMetre * kMetresPerInch;
    // 144 dots an inch are stored as 5669 a metre, which gives 143.9926; that is within 0.01 of
    // 144, so 90 pixels make exactly 45 points.
    if (std::abs(dotsPerInch - std::round(dotsPerInch)) < 0.01)
        dotsPerInch = std::round(dotsPerInch);
    return pixels * kPointsPerInch / dotsPerInch;
}

bool isPassableFolder(const char* path) {
    struct stat info {};
    // The other users' execute bit on a folder is what lets them open a file in it by path.
    return path != nullptr && path[0] == '/' && ::stat(path, &info) == 0 && S_ISDIR(info.st_mode) &&
           (info.st_mode & S_IXOTH) != 0;
}

}  // namespace

std::optional<PictureSize> pictureSizeInPoints(const std::string& path) {
    QImageReader reader(QString::fromStdString(path));
    const QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    return PictureSize{toPoints(image.width(), image.dotsPerMeterX()),
                       toPoints(image.height(), image.dotsPerMeterY())};
}

std::string pictureTemporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    return isPassableFolder(folder) ? std::string(folder) : std::string("/tmp");
}

std::optional<std::string> writePictureBmpCopy(const std::string& picture) {
    std::string pattern = pictureTemporaryFolder();
    // The folder is "/tmp" or begins with '/', so back() has a character to read.
    if (pattern.back() != '/') pattern += '/';
    // mkstemp draws the last six characters; the first six of the twelve are drawn here.
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    for (int i = 0; i < 6; ++i) pattern += kLetters[random() % (sizeof kLetters - 1)];
    pattern += "XXXXXX";
    // mkstemp writes the drawn letters into its argument, so it needs a writable, terminated
    // buffer.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return std::nullopt;
    ::close(fd);
    // The file now exists with mode 0600. The mode is widened after the conversion, because the
    // rename puts another file under this name.
    const std::string path(name.data());
    // The conversion writes beside the file and renames over it.
    if (ConvertImgType(picture.c_str(), path.c_str(), kImgBMP, false) != 0 ||
        ::chmod(path.c_str(), 0644) != 0) {
        ::unlink(path.c_str());
        return std::nullopt;
    }
    return path;
}

}  // namespace trav::watermark
