/*
 * Builds the record under which a scanned file is offered to the host, from the file's status, its
 * path and the given image size. The file must exist already, since its size is read once at
 * creation.
 */
#include "Vantriel/ImageCapture/MRVScannedImage/comKorvalenNdLoomfieldScannerMRVScannedImage.h"

#include <sys/stat.h>

#include <cstring>

#include "Vantriel/ImageCapture/MRVCreationDate.h"

namespace {

// The last path component cut to what the name field holds, never inside a UTF-8 character.
void fillName(ScannerObjectInfo& info, const std::string& path) {
    const auto slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // One byte is kept for the closing zero. If the cut falls between the two bytes of "é" (C3
    // A9), name[length] is the continuation byte A9, so the length drops by one and the whole
    // character goes. An uncut name skips the loop.
    std::size_t length = std::min(name.size(), sizeof(info.name) - 1);
    while (length > 0 && length < name.size() &&
           (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80)
        --length;
    std::memcpy(info.name, name.data(), length);
    info.name[length] = '\0';
}

}  // namespace

std::unique_ptr<comKorvalenNdLoomfieldScannerMRVScannedImage>
comKorvalenNdLoomfieldScannerMRVScannedImage::initWithFilePath_scannerObject_imageWidth_imageHeight(
    const std::string& filePath, comKorvalenNdLoomfieldScannerMRVVirtualScanner* scanner,
    std::uint32_t width, std::uint32_t height) {
    struct stat status {};
    if (stat(filePath.c_str(), &status) != 0) return nullptr;
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<comKorvalenNdLoomfieldScannerMRVScannedImage> image(
        new comKorvalenNdLoomfieldScannerMRVScannedImage());
    image->filePath_ = filePath;
    image->width_ = width;
    image->height_ = height;
    ScannerObjectInfo& info = image->objectInfo_;
    info.icaObjectInfo.objectType = icaFourCC("file");
    info.icaObjectInfo.objectSubtype = icaFourCC("imag");
    info.dataSize = static_cast<std::uint32_t>(status.st_size);
    fillName(info, filePath);
    MRVFillCreationDate(info);
    // A plain pointer back to the scanner, which the image does not own.
    info.privateData = scanner;
    return image;
}
