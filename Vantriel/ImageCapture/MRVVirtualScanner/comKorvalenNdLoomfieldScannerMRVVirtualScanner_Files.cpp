// Document files of a page: the file name, the raw image file (removed when its page does not
// finish) and its header.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "Logger/Logger.h"
#include "Vantriel/ImageCapture/MRVPlistReading.h"
#include "Vantriel/ImageCapture/MRVVirtualScanner/comKorvalenNdLoomfieldScannerMRVVirtualScanner.h"
#include "platform/paths/InstallPaths.h"

using VirtualScanner = comKorvalenNdLoomfieldScannerMRVVirtualScanner;
using platform::PlistValue;

namespace {

// A name part from the client: a separator, NUL or control character becomes "_"; none for
// "." and "..", which would leave the folder.
std::optional<std::string> safeNamePart(std::string part) {
    if (part == "." || part == "..") return std::nullopt;
    // The cast matters where char is signed: UTF-8 bytes of 0x80 and up would compare as negative
    // and be replaced as control characters.
    for (char& c : part)
        if (c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '_';
    return part;
}

// Only "~" itself and paths beginning "~/" are expanded: "~/Scans" becomes the home folder plus
// "/Scans", while "~name/Scans" comes back unchanged.
std::string expandTilde(const std::string& folder) {
    if (folder == "~" || folder.rfind("~/", 0) == 0)
        return platform::paths::homeFolder() + folder.substr(1);
    return folder;
}

bool exists(const std::string& path) {
    struct stat status {};
    // lstat does not follow links, so a dangling symbolic link still counts as a taken name. Any
    // lstat failure reads as a free name.
    return lstat(path.c_str(), &status) == 0;
}

// Writes the word in the machine's own byte order. Nothing checks the offset, so offset + 4 must
// stay within the header.
void putWord(std::vector<std::uint8_t>& header, std::size_t offset, std::uint32_t value) {
    std::memcpy(header.data() + offset, &value, sizeof(value));
}

}  // namespace

// Only picks a free path and stores it in documentFilePath_; no file is created here. On false the
// earlier path stays as it was.
bool VirtualScanner::setOutputFilePath() {
    const auto extension = safeNamePart(documentExtension_);
    if (!extension) return false;
    if (!documentFolderPath_.empty()) {
        const auto name = safeNamePart(documentName_);
        if (!name) return false;
        const std::string folder = expandTilde(documentFolderPath_);
        std::string path = folder + "/" + *name + "." + *extension;
        // With "page.raw" present the next tries are "page 1.raw", then "page 2.raw", so an
        // existing file is not chosen.
        for (int n = 1; exists(path); ++n)
            path = folder + "/" + *name + " " + std::to_string(n) + "." + *extension;
        documentFilePath_ = path;
        return true;
    }
    // Without a folder from the client the file goes to the user's private folder.
    const auto folder = platform::paths::privateTemporaryFolder();
    if (!folder || !deviceObjectInfo_) return false;
    char stem[16];
    // Eight hex digits, "_scan" and the terminator take 14 of the 16 bytes; object 0x2A gives
    // "0000002a_scan".
    std::snprintf(stem, sizeof(stem), "%08x_scan", deviceObjectInfo_->icaObject);
    std::string path = *folder + "/" + stem + "." + *extension;
    for (int n = 1; exists(path); ++n)
        path = *folder + "/" + stem + " " + std::to_string(n) + "." + *extension;
    documentFilePath_ = path;
    return true;
}

bool VirtualScanner::openRawFileForWriting() {
    closeRawFile();
    rawFile_ = std::fopen(documentFilePath_.c_str(), "wb");
    return rawFile_ != nullptr;
}

bool VirtualScanner::writeRawFileWithBuffer_ofSize(const std::uint8_t* buffer, std::size_t size) {
    if (!rawFile_) return false;
    // A short write, as on a full disk, counts as a failure.
    return std::fwrite(buffer, 1, size, rawFile_) == size;
}

// An open rawFile_ marks a page still being written. Once the file is closed this does nothing, so
// a finished page is kept; documentFilePath_ must still name the file that was opened.
void VirtualScanner::discardRawFile() {
    if (!rawFile_) return;
    closeRawFile();
    std::remove(documentFilePath_.c_str());
}

bool VirtualScanner::closeRawFile() {
    if (!rawFile_) return true;
    // The flush result is held so that the file is closed even when flushing fails; either failure
    // is reported to the caller.
    const bool flushed = std::fflush(rawFile_) == 0;
    const bool closed = std::fclose(rawFile_) == 0;
    rawFile_ = nullptr;
    return flushed && closed;
}

std::vector<std::uint8_t> VirtualScanner::rawImageHeader(
    std::uint32_t width, std::uint32_t height, std::uint32_t bytesPerRow, std::uint32_t components,
    std::uint32_t bitsPerComponent, std::uint32_t bitsPerPixel,
    const std::optional<ICDColorSpace>& space) const {
    // Twelve 4-byte words fill bytes 0 to 47 and the ColorSync mode text has the 64 bytes from 48
    // to 111.
    std::vector<std::uint8_t> header(112, 0);
    std::uint32_t orientation = 1;
    // Feeder pages take the stored page orientation and other pages the client's metadata; with no
    // value from either, 1 is used.
    if (scanParam_.scanMode == kMRVScanModeFeeder) {
        orientation = storedPageOrientation().value_or(1);
    } else if (scannedImageMetadata_) {
        orientation = plistUnsigned(scannedImageMetadata_->find("Orientation")).value_or(1);
    }
    // The array order is the file layout: word i lands at byte i * 4, so width is at 8 and height
    // at 12.
    const std::uint32_t words[] = {112,
                                   1,
                                   width,
                                   height,
                                   bytesPerRow,
                                   components,
                                   bitsPerComponent,
                                   bitsPerPixel,
                                   space ? static_cast<std::uint32_t>(space->model) : 0,
                                   0,
                                   orientation,
                                   static_cast<std::uint32_t>(xResolution())};
    for (std::size_t i = 0; i < std::size(words); ++i) putWord(header, i * 4, words[i]);
    // Capping the text at 63 bytes leaves byte 111 zero, so it is always terminated.
    const std::size_t length = std::min<std::size_t>(colorSyncMode_.size(), 63);
    std::memcpy(header.data() + 48, colorSyncMode_.data(), length);
    return header;
}
