// Everything an image-processing job needs to know about one scanned page. Filled by the device
// module before the job is made and only read afterwards. Data, array and string properties are
// held by value, so setting one copies it; an empty value stands for nil.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "FWKImageProcess/MRVProperty.h"

class MRVLIPParams {
    MRV_PROPERTY(std::uint64_t, inWidth, InWidth, 0)
    MRV_PROPERTY(std::uint64_t, inHeight, InHeight, 0)
    MRV_PROPERTY(std::int32_t, colorType, ColorType, 0)
    MRV_PROPERTY(std::uint16_t, bitsPerChannel, BitsPerChannel, 0)
    MRV_PROPERTY(std::uint16_t, channelNumber, ChannelNumber, 0)
    MRV_PROPERTY(std::uint64_t, outWidth, OutWidth, 0)
    MRV_PROPERTY(std::uint64_t, outHeight, OutHeight, 0)
    MRV_PROPERTY(std::int32_t, rotateAngle, RotateAngle, 0)
    MRV_PROPERTY(std::int32_t, imageType, ImageType, 1)
    MRV_PROPERTY(std::uint16_t, exposureEntries, ExposureEntries, 0)
    MRV_PROPERTY(std::vector<std::uint8_t>, exposureLutTable, ExposureLutTable, {})
    MRV_PROPERTY(std::uint32_t, sharpnessFilterWidth, SharpnessFilterWidth, 0)
    MRV_PROPERTY(std::uint32_t, sharpnessFilterHeight, SharpnessFilterHeight, 0)
    MRV_PROPERTY(std::uint32_t, sharpnessFilterCenterX, SharpnessFilterCenterX, 0)
    MRV_PROPERTY(std::uint32_t, sharpnessFilterCenterY, SharpnessFilterCenterY, 0)
    MRV_PROPERTY(std::vector<double>, sharpnessTable, SharpnessTable, {})
    MRV_PROPERTY(std::uint16_t, brigthnessContrastEntries, BrigthnessContrastEntries, 0)
    MRV_PROPERTY(std::vector<std::uint8_t>, brigthnessContrastLutTable, BrigthnessContrastLutTable,
                 {})
    MRV_PROPERTY(std::uint32_t, eraseFrameMarginH, EraseFrameMarginH, 0)
    MRV_PROPERTY(std::uint32_t, eraseFrameMarginV, EraseFrameMarginV, 0)
    MRV_PROPERTY(std::uint32_t, eraseFrameLinesMarginH, EraseFrameLinesMarginH, 0)
    MRV_PROPERTY(std::uint32_t, eraseFrameLinesMarginV, EraseFrameLinesMarginV, 0)
    MRV_PROPERTY(std::uint32_t, eraseFrameLinesInnerMargin, EraseFrameLinesInnerMargin, 0)
    MRV_PROPERTY(std::int32_t, writeImage_FileType, WriteImage_FileType, -1)
    MRV_PROPERTY(std::string, writeImage_Path, WriteImage_Path, {})
    MRV_PROPERTY(bool, writeImage_MultiPage, WriteImage_MultiPage, false)
    MRV_PROPERTY(std::uint16_t, writeImage_ResolutionX, WriteImage_ResolutionX, 0)
    MRV_PROPERTY(std::uint16_t, writeImage_ResolutionY, WriteImage_ResolutionY, 0)
    MRV_PROPERTY(std::uint16_t, writeImage_PixelType, WriteImage_PixelType, 0)
    MRV_PROPERTY(std::uint32_t, writeImage_Quality, WriteImage_Quality, 0)
    MRV_PROPERTY(std::string, writeImage_PDFCreatorName, WriteImage_PDFCreatorName, {})
    MRV_PROPERTY(std::string, writeImage_KVDCreatorName, WriteImage_KVDCreatorName, {})

public:
    virtual ~MRVLIPParams() = default;
};

// The class the device module builds per page; it adds nothing.
class comKorvalenNdLoomfieldScannerMRVSIPParams : public MRVLIPParams {};

// Sizes every consumer of the parameters derives, in unsigned 64-bit arithmetic with the
// division by 8 last (output bytes divide before multiplying by the height).
struct MRVSIPDerivedSizes {
    std::uint64_t bytesPerPixel = 0;
    std::uint64_t inputRowBytes = 0;
    std::uint64_t outputRowBytes = 0;
    std::uint64_t expectedOutputBytes = 0;

    // None when a product overflows 64 bits or a pixel is not a whole number of bytes.
    static std::optional<MRVSIPDerivedSizes> of(const MRVLIPParams& params);
};
