// What the device module uses to decode a page the device sent as one JPEG stream: checks it
// against the page it expects, reports its real size and hands out decoded rows (sRGB or gray)
// in blocks of at least 256 KiB.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FWKImageProcess/MRVLIPJpegDecode.h"
#include "FWKImageProcess/MRVSIPDelegates.h"

class comKorvalenNdLoomfieldScannerMRVSIPJpegDecodeWrapper final : public MRVLIPLogDelegate {
public:
    comKorvalenNdLoomfieldScannerMRVSIPJpegDecodeWrapper() = default;

    // Replaces any earlier decoder. The real size goes through outWidth and outHeight; a size
    // or resolution other than expected is accepted with a warning, other bytes per pixel not.
    // The data must outlive the decoding.
    bool
    setupWithJpegInputData_withSizeWidth_withSizeHeight_withScanResolution_outSizeWidth_outSizeHeight_withBytePerPixel(
        const std::vector<std::uint8_t>* data, std::uint32_t width, std::uint32_t height,
        std::uint16_t resolution, std::uint32_t* outWidth, std::uint32_t* outHeight,
        std::uint32_t bytePerPixel);
    bool checkJpegInformation_withSizeWidth_withSizeHeight_withScanResolution_withBytePerPixel(
        const MRVLIPJpegDecode* decoder, std::uint32_t width, std::uint32_t height,
        std::uint16_t resolution, std::uint32_t bytePerPixel);
    // The next block of decoded rows, or none.
    std::optional<std::vector<std::uint8_t>> getOutputBlockData();

    // MRVLIPLogDelegate: both kinds of text are written as error lines.
    void logDebug(const std::string& text) override;
    void logError(const std::string& text) override;
    std::optional<std::string> getDumpFilePathForImageProcessing() override;

    const MRVLIPJpegDecode* jpegDecode() const { return jpegDecode_.get(); }

private:
    void warnMismatch(std::uint32_t width, std::uint32_t height, std::uint16_t resolution,
                      std::uint32_t bytePerPixel, std::uint32_t realWidth, std::uint32_t realHeight,
                      std::uint16_t realResolution);

    std::unique_ptr<MRVLIPJpegDecode> jpegDecode_;
};
