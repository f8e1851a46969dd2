/*
 * Answers the three table queries by translating numeric codes into the names the property lists
 * use and handing those to findTableText. Codes without a name are stopped by namesUsable before a
 * list is read. The exposure and brightness-contrast queries share lutBytes, which accepts only
 * values that fit a byte; the sharpness query reads its text as doubles without a range check. The
 * query methods hold no state, so each call stands alone.
 */
#include "Vantriel/Common/MRVDeviceDependFunction/comKorvalenNdLoomfieldScannerMRVDeviceDependFunction.h"

#include "Vantriel/Common/MRVDeviceDependFunction/MRVDeviceDependTables.h"

namespace {

using namespace mrv_device_depend;

// Null marks an unknown code; namesUsable turns it into a log line and the query into none.
const char* exposureKindName(std::int32_t kind) {
    switch (kind) {
        case 0:
            return "None";
        case 1:
            return "Normal";
        case 2:
            return "High";
        case 3:
            return "Higher";
        default:
            return nullptr;
    }
}

// Image type names of the exposure and sharpness tables.
const char* imageTypeName(std::int32_t type) {
    // Codes 2 and 4 have no name, so exposure and sharpness queries for them are refused.
    switch (type) {
        case 1:
            return "24bitRGB";
        case 3:
            return "8bitGrayscale";
        case 5:
            return "1bitED";
        case 6:
            return "1bitLA";
        case 7:
            return "1bitEDHQ";
        case 8:
            return "1bitLAHQ";
        default:
            return nullptr;
    }
}

const char* brightContrastImageTypeName(std::int32_t type) {
    switch (type) {
        case 1:
            return "Full_Color";
        case 3:
            return "Gray_Scale";
        // Types 5 and 6 share one set of tables here. 7 and 8 are unknown to this list although
        // imageTypeName accepts them.
        case 5:
        case 6:
            return "Black";
        default:
            return nullptr;
    }
}

const char* filterKindName(std::int32_t kind) {
    // Codes start at 1, unlike the exposure kinds, so 0 is refused here.
    switch (kind) {
        case 1:
            return "Normal";
        case 2:
            return "Sharp";
        case 3:
            return "Sharper";
        case 4:
            return "Soft";
        default:
            return nullptr;
    }
}

std::string brightContrastKindName(std::int32_t brightness, std::int32_t contrast) {
    // The position is the contrast code, so 0 is "Medium", 1 "Low" and 2 "High"; sorting the names
    // would change which table is picked.
    static const char* const kContrast[] = {"Medium", "Low", "High"};
    static const char* const kBrightness[] = {"Darker3",  "Darker2",  "Darker1", "Normal",
                                              "Lighter1", "Lighter2", "Lighter3"};
    // This check guards both array indexes. One value out of range replaces the whole name:
    // brightness 128 with contrast 7 gives "Low/Normal", not a name with "Normal" kept from the
    // brightness alone.
    if (contrast < 0 || contrast > 2 || brightness < 125 || brightness > 131) return "Low/Normal";
    // Brightness 130 with contrast 2 reads index 5 and gives "High/Lighter2".
    return std::string(kContrast[contrast]) + "/" + kBrightness[brightness - 125];
}

bool namesUsable(const char* kind, const char* type) {
    if (kind != nullptr && type != nullptr) return true;
    logLine("ERROR param");
    return false;
}

std::optional<std::vector<std::uint8_t>> lutBytes(const std::optional<std::string>& text) {
    // findTableText has already logged what it had to, so nothing is added here.
    if (!text) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    for (std::string_view part : splitParts(*text)) {
        const std::int32_t value = lenientInt(part);
        // One value outside a byte discards the whole table: "0, 256" gives none, not a table of
        // one entry. The check must come before the cast, which would turn 256 into 0.
        if (value < 0 || value > 255) {
            logLine("Error: intValue: " + std::to_string(value));
            return std::nullopt;
        }
        bytes.push_back(static_cast<std::uint8_t>(value));
    }
    return bytes;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> comKorvalenNdLoomfieldScannerMRVDeviceDependFunction::
    getAutoExposureTable_withImageType_withResolution_withSRGBConversion_forModelName(
        std::int32_t exposureKind, std::int32_t imageType, std::int32_t resolution,
        bool sRGBConversion, const std::string& modelName) {
    // An empty model name is answered before anything else and without a log line.
    if (modelName.empty()) return std::nullopt;
    const char* kind = exposureKindName(exposureKind);
    const char* type = imageTypeName(imageType);
    if (!namesUsable(kind, type)) return std::nullopt;
    // Only type 1 has a second set of tables; for the other types the sRGB flag changes nothing.
    if (imageType == 1 && !sRGBConversion) type = "DeviceRGB";
    return lutBytes(findTableText(kAutoExposure, modelName, kind, type, resolution));
}

std::optional<std::vector<std::uint8_t>> comKorvalenNdLoomfieldScannerMRVDeviceDependFunction::
    getBrightContrastTable_withContrastType_withImageType_withResolution_forModelName(
        std::int32_t brightness, std::int32_t contrast, std::int32_t imageType,
        std::int32_t resolution, const std::string& modelName) {
    if (modelName.empty()) return std::nullopt;
    const std::string kind = brightContrastKindName(brightness, contrast);
    const char* type = brightContrastImageTypeName(imageType);
    // `kind` always holds a name because of the fallback, so only an unknown image type can fail
    // here.
    if (!namesUsable(kind.c_str(), type)) return std::nullopt;
    return lutBytes(findTableText(kBrightnessContrast, modelName, kind, type, resolution));
}

std::optional<std::vector<double>> comKorvalenNdLoomfieldScannerMRVDeviceDependFunction::
    getSharpnessTable_withImageType_withResolution_forModelName(std::int32_t filterKind,
                                                                std::int32_t imageType,
                                                                std::int32_t resolution,
                                                                const std::string& modelName) {
    if (modelName.empty()) return std::nullopt;
    const char* kind = filterKindName(filterKind);
    // No sRGB choice exists for kernels: type 1 is always looked up as "24bitRGB".
    const char* type = imageTypeName(imageType);
    if (!namesUsable(kind, type)) return std::nullopt;
    const std::optional<std::string> text =
        findTableText(kSharpness, modelName, kind, type, resolution);
    if (!text) return std::nullopt;
    std::vector<double> kernel;
    // A part that is no number becomes 0 instead of being dropped, so the kernel has as many
    // values as the text has parts.
    for (std::string_view part : splitParts(*text)) kernel.push_back(lenientDouble(part));
    return kernel;
}
