// The image-processing job of one page: its parameters from the scan geometry, its actions
// from the model's "IP_Order_ScanDriver" entry with the model's tone and sharpness tables, and
// the turn of feeder pages by their stored orientation.
#include <cstdio>

#include "FWKCommunication/ScanExecute/comKorvalenNdLoomfieldScannerMRVDeviceCapacity.h"
#include "FWKImageProcess/MRVSIPWrapper.h"
#include "Logger/Logger.h"
#include "Vantriel/ImageCapture/MRVModuleResources.h"
#include "Vantriel/ImageCapture/MRVPlistReading.h"
#include "Vantriel/ImageCapture/MRVProcessOrder.h"
#include "Vantriel/ImageCapture/MRVVirtualScanner/comKorvalenNdLoomfieldScannerMRVVirtualScanner.h"

using VirtualScanner = comKorvalenNdLoomfieldScannerMRVVirtualScanner;
using SIPWrapper = comKorvalenNdLoomfieldScannerMRVSIPWrapper;
using SIPParams = comKorvalenNdLoomfieldScannerMRVSIPParams;
using platform::PlistValue;

namespace {

// The step's own background-removal level (0 without one).
std::int32_t exposureLevel(const PlistValue& step) {
    // A step without the key, or with a value plistNumber can't read as a number, keeps level 0,
    // and addExposureStep is still called with that 0.
    std::int32_t level = 0;
    if (const auto value = plistNumber(step.find("defaultBkgRemoval"))) {
        level = static_cast<std::int32_t>(*value);
        MRV_LOG_DEBUGF("defaultBkgRemoval from plist : %d", level);
    }
    return level;
}

// 180 degrees more, kept within 0..359.
std::int32_t turnedBack(std::int32_t angle) {
    // The angle must already lie in 0..359. 0 becomes 180, 90 becomes 270, 180 becomes 0 and 270
    // becomes 90, so turning twice gives back the first angle.
    return angle + 180 <= 359 ? angle + 180 : angle - 180;
}

}  // namespace

// Pages count from 1, so with duplex on page 2 is the first to use the even key. Simplex pages use
// the odd key whatever their number. The result is empty when the key gives no unsigned number.
std::optional<std::uint32_t> VirtualScanner::storedPageOrientation() const {
    const bool even = scanParam_.duplex && currentPageIndex_ % 2 == 0;
    return plistUnsigned(
        scanImageSettings_.find(even ? "evenPageOrientation" : "oddPageOrientation"));
}

std::shared_ptr<SIPWrapper> VirtualScanner::prepareKEL_AtTheBeginOfEachPage_withSettings(
    _MRVScanParams settings) {
    // The names are emptied first, so a page without dumping can't append to the files of the page
    // before it.
    dumpFileFromDevice_.clear();
    dumpFileToICAFinal_.clear();
    if (Log_SupportExportRawDeviceFile()) {
        if (const auto base = Log_GenerateRawFilePathBaseOnTime(); base && !base->empty()) {
            dumpFileFromDevice_ = rawDumpPath(*base, "_rawDevice.bin");
            dumpFileToICAFinal_ = rawDumpPath(*base, "_rawFinal.bin");
            // Opening with "wb" and closing at once leaves both files empty, ready for the appends
            // that follow while the page runs.
            for (const auto& path : {dumpFileFromDevice_, dumpFileToICAFinal_})
                if (std::FILE* f = std::fopen(path.c_str(), "wb")) std::fclose(f);
        }
    }
    // Raised before the orientation is read below, since odd and even pages are told apart by this
    // number. A second call for the same page would turn it as the next one.
    ++currentPageIndex_;
    bNeedSwapPageSizeForRotate_ = false;

    auto params = std::make_shared<SIPParams>();
    const bool colour = pixelType() == 2;
    const std::int32_t imageType = colour ? 1 : 3;
    params->setColorType(colour ? 4 : 1);
    params->setImageType(imageType);
    const auto& info = scannerOutputImageInfor_;
    params->setInWidth(info.imageArea_bitmapPixelWidth);
    params->setInHeight(info.imageArea_bitmapPixelHeight);
    const bool scale = uiScanReqInforParam_.bNeedScale != 0;
    // Unscaled output keeps the input size. Scaled output takes the requested size: an area 300
    // pixels wide at 300 dpi, asked for at 150 dpi, goes in at 300 and comes out at 150.
    params->setOutWidth(scale ? uiScanReqInforParam_.width : info.imageArea_bitmapPixelWidth);
    params->setOutHeight(scale ? uiScanReqInforParam_.height : info.imageArea_bitmapPixelHeight);
    params->setBitsPerChannel(info.bitmapBitsPerComponent);
    params->setChannelNumber(info.bitmapNumComponents);

    std::vector<std::int64_t> actions;
    const auto resolution = static_cast<std::int32_t>(settings.resolutionX);
    const auto order = readModulePropertyList("IP_Order_ScanDriver");
    // A missing list or a model without an entry gives null, and then no step adds an action.
    const auto* steps = order ? modelProcessSteps(*order, modelName_) : nullptr;
    // Actions are pushed in the order of the steps, so the list decides the processing order. Step
    // types other than these three add nothing.
    forEachProcessStep(steps, [&](const std::string& type, const PlistValue& step) {
        if (type == "kIPProcessIDScale") {
            if (scale) actions.push_back(kActionScale);
        } else if (type == "kIPProcessIDSharpness") {
            addSharpnessStep(step, 1, imageType, resolution, modelName_, *params, actions);
        } else if (type == "kIPProcessIDExposure") {
            addExposureStep(exposureLevel(step), imageType, resolution, false, modelName_, *params,
                            actions);
        }
    });
    // With scaling on and no scale step listed, exposure and sharpness {1, 0} become {2, 1, 0}. A
    // listed scale step keeps its place, as in {1, 2, 0}.
    putScaleFirstWhenMissing(scale, actions);

    std::int32_t angle = 0;
    if (settings.scanMode == kMRVScanModeFeeder && !isDocumentUTI_ICA_RAW()) {
        // A missing orientation counts as 0 and, like other values not listed here, leaves the
        // page unturned.
        switch (storedPageOrientation().value_or(0)) {
            case 3:
                angle = 180;
                break;
            case 6:
                angle = 270;
                // A quarter turn exchanges width and height. The back-side turn below adds 180
                // degrees and so can't change this flag.
                bNeedSwapPageSizeForRotate_ = true;
                break;
            case 8:
                angle = 90;
                bNeedSwapPageSizeForRotate_ = true;
                break;
            default:
                break;
        }
        // The back side gets half a turn more. When the model supports the direction and the
        // device reports a non-zero one, it is turned twice and the two cancel out: 0 goes to 180
        // and back to 0.
        if (settings.duplex && currentPageIndex_ % 2 == 0) {
            if (bSupportBackSideDirection_ && deviceCapacity_ &&
                deviceCapacity_->backSideDirection() != 0)
                angle = turnedBack(angle);
            angle = turnedBack(angle);
        }
    }
    if (angle != 0) params->setRotateAngle(angle);
    if (bNeedSwapPageSizeForRotate_) {
        // Both widths are saved before they are overwritten. Input and output swap together, so
        // 300 by 150 becomes 150 by 300 on both sides of the job.
        const auto inWidth = params->inWidth(), outWidth = params->outWidth();
        params->setInWidth(params->inHeight());
        params->setInHeight(inWidth);
        params->setOutWidth(params->outHeight());
        params->setOutHeight(outWidth);
    }
    // The job is returned unstarted: the caller chooses between a background run and a run on its
    // own thread.
    return std::make_shared<SIPWrapper>(std::move(params), std::move(actions));
}
