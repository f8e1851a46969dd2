#include "Vantriel/ImageCapture/MRVProcessOrder.h"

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
    if (!width || !height || !centerX || !centerY) return;
    params.setSharpnessFilterWidth(*width);
    params.setSharpnessFilterHeight(*height);
    params.setSharpnessFilterCenterX(*centerX);
    params.setSharpnessFilterCenterY(*centerY);
    auto table = comKorvalenNdLoomfieldScannerMRVDeviceDependFunction::
        getSharpnessTable_withImageType_withResolution_forModelName(filterKind, imageType,
                                                                    resolution, modelName);
    params.setSharpnessTable(table.value_or(std::vector<double>{}));
    if (table && !table->empty()) actions.push_back(kActionSharpness);
}
