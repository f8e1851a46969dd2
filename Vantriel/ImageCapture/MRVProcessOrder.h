// The model's entry of a process-order property list ("IP_Order_ScanDriver",
// "IP_Order_ScanToPC"): the "IPOrder" steps of the first "DevicesIPOrder" entry whose
// non-empty "ModelName" is the model's.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "FWKImageProcess/MRVSIPParams.h"
#include "platform/plist/PlistValue.h"

// Action codes of a page job.
inline constexpr std::int64_t kActionSharpness = 0;
inline constexpr std::int64_t kActionExposure = 1;
inline constexpr std::int64_t kActionScale = 2;
inline constexpr std::int64_t kActionEraseFrame = 4;
inline constexpr std::int64_t kActionEraseFrameLines = 5;
inline constexpr std::int64_t kActionBrightnessContrast = 6;

// A sharpness step: only with the four filter numbers; the action only when the model's kernel
// for the filter kind holds numbers.
void addSharpnessStep(const platform::PlistValue& step, std::int32_t filterKind,
                      std::int32_t imageType, std::int32_t resolution, const std::string& modelName,
                      comKorvalenNdLoomfieldScannerMRVSIPParams& params,
                      std::vector<std::int64_t>& actions);

// An exposure step: the model's auto-exposure table for the background-removal `level`; the
// action only when the table holds entries.
void addExposureStep(std::int32_t level, std::int32_t imageType, std::int32_t resolution,
                     bool sRGBConversion, const std::string& modelName,
                     comKorvalenNdLoomfieldScannerMRVSIPParams& params,
                     std::vector<std::int64_t>& actions);

// Scaling goes first when the page is scaled and the steps did not list it; true when added.
bool putScaleFirstWhenMissing(bool scale, std::vector<std::int64_t>& actions);

// Calls `visit` with each step's "type" and the step, in order: an empty step is skipped, a step
// without a "type" text ends the list.
void forEachProcessStep(
    const platform::PlistValue::Array* steps,
    const std::function<void(const std::string& type, const platform::PlistValue& step)>& visit);

inline const platform::PlistValue::Array* modelProcessSteps(const platform::PlistValue& order,
                                                            const std::string& modelName) {
    const auto* devices = order.find("DevicesIPOrder");
    if (!devices || !devices->asArray()) return nullptr;
    for (const auto& entry : *devices->asArray()) {
        const auto* name = entry.find("ModelName");
        if (!name || !name->asString() || name->asString()->empty() ||
            *name->asString() != modelName)
            continue;
        const auto* steps = entry.find("IPOrder");
        return steps ? steps->asArray() : nullptr;
    }
    return nullptr;
}
