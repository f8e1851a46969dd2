// A model's exposure table, brightness-and-contrast table and sharpness kernel, picked by kind,
// image type and resolution from the module's "AutoExposureLUTs",
// "BrightnessContrastSTALUTTables" and "SharpnessFilterKernels" property lists. Every failure
// answers none (the page then gets no such action) and writes its line to the system log; the
// lists are read afresh at every call.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class comKorvalenNdLoomfieldScannerMRVDeviceDependFunction {
public:
    comKorvalenNdLoomfieldScannerMRVDeviceDependFunction() = delete;

    // Exposure kind 0..3; image type 1, 3, 5..8. For colour pages the three channels' tables
    // follow one another.
    static std::optional<std::vector<std::uint8_t>>
    getAutoExposureTable_withImageType_withResolution_withSRGBConversion_forModelName(
        std::int32_t exposureKind, std::int32_t imageType, std::int32_t resolution,
        bool sRGBConversion, const std::string& modelName);

    // Brightness 125..131 and contrast 0..2 (any other gives "Low/Normal"); image type 1, 3, 5, 6.
    static std::optional<std::vector<std::uint8_t>>
    getBrightContrastTable_withContrastType_withImageType_withResolution_forModelName(
        std::int32_t brightness, std::int32_t contrast, std::int32_t imageType,
        std::int32_t resolution, const std::string& modelName);

    // Filter kind 1..4; image type 1, 3, 5..8. The kernel row by row.
    static std::optional<std::vector<double>>
    getSharpnessTable_withImageType_withResolution_forModelName(std::int32_t filterKind,
                                                                std::int32_t imageType,
                                                                std::int32_t resolution,
                                                                const std::string& modelName);
};
