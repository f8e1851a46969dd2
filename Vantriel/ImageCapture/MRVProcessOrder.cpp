/*
 * Turns the steps of a process order into the action codes and image parameters of a page job.
 * forEachProcessStep walks the list and leaves the meaning of each type to its visitor. The two
 * add functions store a step's settings and table in the parameters and append their action code
 * only when the device tables hold something for the model. Position in the action list matters,
 * which is why scaling can be put in front afterwards.
 */
#include "Vantriel/ImageCapture/MRVProcessOrder.h"

#include <algorithm>

#include "Vantriel/Common/MRVDeviceDependFunction/comKorvalenNdLoomfieldScannerMRVDeviceDependFunction.h"
#include "Vantriel/ImageCapture/MRVPlistReading.h"

void addSharpnessStep(const platform::PlistValue& step, std::int32_t filterKind,
                      std::int32_t imageType, std::int32_t resolution, const std::string& modelName,
                      comKorvalenNdLoomfieldScannerMRVSIPParams& params,
                      std::vector<std::int64_t>& actions) {
    const auto width = plistUnsigned(step.find("sharpnessFilterWidth"));
    const auto height = plistUnsigned(step.find("sharpnessFilterHeight"));
    const auto centerX = plistUnsigned(step.find("sharpnessFilterCenterX"));
    const auto centerY = plistUnsigned(step.find("sharpnessFilterCenterY"));
    // All four numbers are read before any is stored, so an incomplete step leaves the parameters
    // and actions as they were.
    if (!width || !height || !centerX || !centerY) return;
    params.setSharpnessFilterWidth(*width);
    params.setSharpnessFilterHeight(*height);
    params.setSharpnessFilterCenterX(*centerX);
    params.setSharpnessFilterCenterY(*centerY);
    auto table = comKorvalenNdLoomfieldScannerMRVDeviceDependFunction::
        getSharpnessTable_withImageType_withResolution_forModelName(filterKind, imageType,
                                                                    resolution, modelName);
    // Stored even when there is no table: the empty one replaces what an earlier step may have
    // left, and no action is added.
    params.setSharpnessTable(table.value_or(std::vector<double>{}));
    if (table && !table->empty()) actions.push_back(kActionSharpness);
}

void addExposureStep(std::int32_t level, std::int32_t imageType, std::int32_t resolution,
                     bool sRGBConversion, const std::string& modelName,
                     comKorvalenNdLoomfieldScannerMRVSIPParams& params,
                     std::vector<std::int64_t>& actions) {
    // Entry count and image type are set whether or not a table is found; only the action depends
    // on the table.
    params.setExposureEntries(256);
    params.setImageType(imageType);
    auto table = comKorvalenNdLoomfieldScannerMRVDeviceDependFunction::
        getAutoExposureTable_withImageType_withResolution_withSRGBConversion_forModelName(
            level, imageType, resolution, sRGBConversion, modelName);
    params.setExposureLutTable(table.value_or(std::vector<std::uint8_t>{}));
    if (table && !table->empty()) actions.push_back(kActionExposure);
}

bool putScaleFirstWhenMissing(bool scale, std::vector<std::int64_t>& actions) {
    // With scaling wanted, {0, 1} becomes {2, 0, 1} and the answer is true; {0, 2} already lists
    // it and keeps its order, with false.
    if (!scale || std::find(actions.begin(), actions.end(), kActionScale) != actions.end())
        return false;
    actions.insert(actions.begin(), kActionScale);
    return true;
}

void forEachProcessStep(
    const platform::PlistValue::Array* steps,
    const std::function<void(const std::string& type, const platform::PlistValue& step)>& visit) {
    if (!steps) return;
    for (const auto& step : *steps) {
        if (step.asDictionary() && step.asDictionary()->empty()) continue;
        const auto* type = step.find("type");
        // Ends the walk rather than skipping the step: of A, an empty step, B, a step without
        // type, and C, only A and B are visited.
        if (!type || !type->asString() || type->asString()->empty()) break;
        visit(*type->asString(), step);
    }
}
