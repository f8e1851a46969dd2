// A document file offered to the host as an object under the device: its record and path.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/icahost/ICAHost.h"

class comKorvalenNdLoomfieldScannerMRVVirtualScanner;

class comKorvalenNdLoomfieldScannerMRVScannedImage {
public:
    // None when the file's status cannot be read.
    static std::unique_ptr<comKorvalenNdLoomfieldScannerMRVScannedImage>
    initWithFilePath_scannerObject_imageWidth_imageHeight(
        const std::string& filePath, comKorvalenNdLoomfieldScannerMRVVirtualScanner* scanner,
        std::uint32_t width, std::uint32_t height);

    const std::string& filePath() const { return filePath_; }
    const ScannerObjectInfo& objectInfo() const { return objectInfo_; }
    ICAObject icaObject() const { return objectInfo_.icaObject; }
    void setIcaObject(ICAObject object) { objectInfo_.icaObject = object; }
    std::uint32_t imageWidth() const { return width_; }
    std::uint32_t imageHeight() const { return height_; }

private:
    comKorvalenNdLoomfieldScannerMRVScannedImage() = default;

    std::string filePath_;
    ScannerObjectInfo objectInfo_{};
    std::uint32_t width_ = 0, height_ = 0;
};
