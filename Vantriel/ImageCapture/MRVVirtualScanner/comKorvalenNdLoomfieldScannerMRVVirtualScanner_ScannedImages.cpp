// The scanner's list of document files offered to the host as objects.
#include <cstdio>
#include <filesystem>

#include "Vantriel/ImageCapture/MRVScannedImage/comKorvalenNdLoomfieldScannerMRVScannedImage.h"
#include "Vantriel/ImageCapture/MRVVirtualScanner/comKorvalenNdLoomfieldScannerMRVVirtualScanner.h"

using VirtualScanner = comKorvalenNdLoomfieldScannerMRVVirtualScanner;

namespace {

constexpr OSErr kParamErr = -50;

}  // namespace

OSErr VirtualScanner::updateObjectInfo_forScannedImageAtIndex(ScannerObjectInfo* info,
                                                              std::uint32_t index) {
    // Indices are positions in the current list, so each removal moves the later images down by
    // one.
    if (!info || index >= scannedImages_.size()) return kParamErr;
    *info = scannedImages_[index]->objectInfo();
    return 0;
}

OSErr VirtualScanner::readFileDataWithObjectInfo_intoBuffer_withOffset_andLength(
    const ScannerObjectInfo* info, char* buffer, std::uint32_t offset, std::uint32_t* length) {
    // A null buffer is accepted only with a length of 0.
    if (!info || !length || (*length > 0 && !buffer)) return kParamErr;
    const comKorvalenNdLoomfieldScannerMRVScannedImage* image = nullptr;
    for (const auto& entry : scannedImages_)
        if (entry->icaObject() == info->icaObject) {
            image = entry.get();
            break;
        }
    // With an error code, a failed lookup counts as a missing file instead of throwing.
    std::error_code error;
    if (!image || !std::filesystem::exists(image->filePath(), error)) return kParamErr;
    std::FILE* file = std::fopen(image->filePath().c_str(), "rb");
    if (!file) return kParamErr;
    std::size_t read = 0;
    // Seeking beyond the end succeeds and the read then gives 0 bytes, so such an offset returns 0
    // with *length set to 0. Near the end the read is short: offset 90 and length 50 on a 100-byte
    // file give 10.
    if (std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0 && *length > 0) {
        // The length tells how many bytes are new: a read past the end changes nothing.
        read = std::fread(buffer, 1, *length, file);
    }
    std::fclose(file);
    *length = static_cast<std::uint32_t>(read);
    return 0;
}

OSErr VirtualScanner::removeObject(const ScannerObjectInfo* info) {
    if (!info) return kParamErr;
    for (auto it = scannedImages_.begin(); it != scannedImages_.end(); ++it) {
        if ((*it)->icaObject() != info->icaObject) continue;
        std::error_code error;
        // The result is ignored: the image leaves the list even when its file is already gone or
        // can't be deleted.
        std::filesystem::remove((*it)->filePath(), error);
        // Erasing invalidates the iterator, so the loop must be left at once.
        scannedImages_.erase(it);
        return 0;
    }
    return kParamErr;
}
