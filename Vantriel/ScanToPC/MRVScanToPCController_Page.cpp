// Page data of a scan-to-PC job: each page's image-processing job (parameters, actions from
// "IP_Order_ScanToPC", the turn of back sides) writes a temporary page file from the cut device
// rows; a finished single-page file is moved to its final name.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Common/MRVSecureWipe.h"
#include "FWKCommunication/ScanExecute/comKorvalenNdLoomfieldScannerMRVDeviceCapacity.h"
#include "FWKCommunication/comKorvalenNdLoomfieldScannerMRVUtility.h"
#include "FWKImageProcess/MRVSIPWrapper.h"
#include "Logger/Logger.h"
#include "Vantriel/Common/MRVDeviceDependFunction/comKorvalenNdLoomfieldScannerMRVDeviceDependFunction.h"
#include "Vantriel/ImageCapture/MRVModuleResources.h"
#include "Vantriel/ImageCapture/MRVPlistReading.h"
#include "Vantriel/ImageCapture/MRVProcessOrder.h"
#include "Vantriel/ImageCapture/MRVTransferRows.h"
#include "Vantriel/ScanToPC/MRVScanToPCController.h"
#include "platform/runloop/RunLoop.h"

using Utility = comKorvalenNdLoomfieldScannerMRVUtility;
using SIPWrapper = comKorvalenNdLoomfieldScannerMRVSIPWrapper;
using SIPParams = comKorvalenNdLoomfieldScannerMRVSIPParams;
using Tables = comKorvalenNdLoomfieldScannerMRVDeviceDependFunction;
using platform::PlistValue;

namespace {

// With a multi-page job each page goes to its temporary file with this type, whatever file type
// the user chose.
constexpr std::int32_t kTiffUncompressed = 7;
// finishPage sleeps this long between two looks at the job, so a cancel or new progress is noticed
// about 20 times a second.
constexpr std::chrono::duration<double> kJobPoll{0.05};

// Dividing by 25.4 first makes the whole calculation floating point, and the cast then drops the
// fraction. 10 mm at 300 dpi gives 118.11, so 118 pixels.
std::uint32_t millimetresToPixels(std::uint32_t millimetres, std::uint32_t resolution) {
    return static_cast<std::uint32_t>(millimetres / 25.4 * resolution);
}

// The file is opened and closed for each chunk, so no handle has to be kept between calls. If it
// cannot be opened the chunk is skipped and the page itself goes on.
void appendToFile(const std::string& path, std::span<const std::uint8_t> data) {
    if (std::FILE* f = std::fopen(path.c_str(), "ab")) {
        std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
    }
}

}  // namespace

// Walks the steps listed for this scanner model and returns the actions in the order of that list.
// The same walk writes the values the actions need into params, so both results belong together
// and must go to the same job. A step type that is not named here adds nothing.
std::vector<std::int64_t> MRVScanToPCController::processOrderActions(std::uint32_t resolution,
                                                                     std::int32_t imageType,
                                                                     bool scale,
                                                                     SIPParams& params) {
    const std::string model = icaVirtualScannerObject_ ? icaVirtualScannerObject_->modelName() : "";
    const auto res = static_cast<std::int32_t>(resolution);
    std::vector<std::int64_t> actions;
    const auto order = readModulePropertyList("IP_Order_ScanToPC");
    const auto* steps = order ? modelProcessSteps(*order, model) : nullptr;
    forEachProcessStep(steps, [&](const std::string& type, const PlistValue& step) {
        if (type == "kIPProcessIDScale") {
            if (scale) actions.push_back(kActionScale);
        } else if (type == "kIPProcessIDSharpness") {
            // The sharpness and exposure helpers receive both params and actions, so whether an
            // action is added is settled inside them and not here.
            addSharpnessStep(step, mImageFilterType(), imageType, res, model, params, actions);
        } else if (type == "kIPProcessIDExposure") {
            addExposureStep(mBGRemovalType(), imageType, res, mSRGBConversion(), model, params,
                            actions);
        } else if (type == "kIPProcessIDBrightnessContrast") {
            params.setBrigthnessContrastEntries(256);
            auto table = Tables::
                getBrightContrastTable_withContrastType_withImageType_withResolution_forModelName(
                    mBrightness(), mContrastType(), imageType, res, model);
            // The table is set even when none was found, then as an empty one. The action is added
            // only for a table with entries, so the job is not told to apply an empty table.
            params.setBrigthnessContrastLutTable(table.value_or(std::vector<std::uint8_t>{}));
            if (table && !table->empty()) actions.push_back(kActionBrightnessContrast);
        } else if (type == "kIPProcessIDRemoveMargins") {
            // An inner margin selects the frame line action, which takes all three margins.
            // Without it, one outer margin above zero is enough for the plain frame action, and
            // with all three at zero no action is added. An outer margin of 5 mm at 600 dpi
            // becomes 118 pixels.
            if (mInnerFrameRemovel() != 0) {
                params.setEraseFrameLinesMarginH(millimetresToPixels(mFrameRemovalH(), resolution));
                params.setEraseFrameLinesMarginV(millimetresToPixels(mFrameRemovalV(), resolution));
                params.setEraseFrameLinesInnerMargin(
                    millimetresToPixels(mInnerFrameRemovel(), resolution));
                actions.push_back(kActionEraseFrameLines);
            } else if (mFrameRemovalH() != 0 || mFrameRemovalV() != 0) {
                params.setEraseFrameMarginH(millimetresToPixels(mFrameRemovalH(), resolution));
                params.setEraseFrameMarginV(millimetresToPixels(mFrameRemovalV(), resolution));
                actions.push_back(kActionEraseFrame);
            }
        }
    });
    // This has to follow the walk, since it looks at the finished action list. A true result is
    // logged as a list that lacks the scale step.
    if (putScaleFirstWhenMissing(scale, actions))
        MRV_LOG_ERROR("IP_Order_ScanToPC file lack setting KEL_ORDER_TYPE_SCALE setting");
    return actions;
}

// Builds a new parameter object for each page from the job settings, the image area reported for
// the scan and the page number. startPage must have counted the page already, because the back
// side test below reads currentPageIndex_. The output path is not set here; startPage adds it once
// the temporary name is known.
std::shared_ptr<SIPParams> MRVScanToPCController::pageParameters(const _MRVScanParams& settings) {
    auto params = std::make_shared<SIPParams>();
    // Pixel type 2 gives image type 1 and colour type 4, pixel type 1 gives 3 and 1, and the rest,
    // such as 0 for black and white, give 5 and 1.
    const std::int32_t imageType = mPixelType() == 2 ? 1 : mPixelType() == 1 ? 3 : 5;
    params->setColorType(mPixelType() == 2 ? 4 : 1);
    params->setImageType(imageType);
    const auto& info = scannerOutputImageInfor_;
    const bool scale = uiScanReqInforParam_.bNeedScale != 0;
    params->setInWidth(info.imageArea_bitmapPixelWidth);
    params->setInHeight(info.imageArea_bitmapPixelHeight);
    // Without scaling the output has the size of the input; with scaling it takes the size in the
    // request.
    params->setOutWidth(scale ? uiScanReqInforParam_.width : info.imageArea_bitmapPixelWidth);
    params->setOutHeight(scale ? uiScanReqInforParam_.height : info.imageArea_bitmapPixelHeight);
    params->setBitsPerChannel(info.bitmapBitsPerComponent);
    params->setChannelNumber(info.bitmapNumComponents);

    // Back sides are the even pages of a feeder duplex scan.
    if (settings.scanMode == kMRVScanModeFeeder && settings.duplex && currentPageIndex_ % 2 == 0) {
        // The two half turns add up. A flip alone gives 180, a device back side direction alone
        // gives 180, and both together give 360, which is brought back to 0. The sum cannot pass
        // 360, so one subtraction is enough.
        std::int32_t angle = mFlipRotation() == 1 ? 180 : 0;
        const auto* capacity =
            icaVirtualScannerObject_ ? icaVirtualScannerObject_->deviceCapacity() : nullptr;
        if (icaVirtualScannerObject_ && icaVirtualScannerObject_->bSupportBackSideDirection() &&
            capacity && capacity->backSideDirection() != 0) {
            angle += 180;
            if (angle >= 360) angle -= 360;
        }
        params->setRotateAngle(angle);
    }

    // The multi-page flag stays false even for a multi-page job, because each page is written to a
    // temporary file of its own.
    params->setWriteImage_FileType(mMultiPage() ? kTiffUncompressed : mFileType());
    params->setWriteImage_MultiPage(false);
    params->setWriteImage_ResolutionX(mResolutionX());
    params->setWriteImage_ResolutionY(mResolutionY());
    params->setWriteImage_PixelType(mPixelType());
    params->setWriteImage_Quality(GetJPEGQuality());
    const std::string name = icaVirtualScannerObject_ ? icaVirtualScannerObject_->name() : "";
    params->setWriteImage_PDFCreatorName(name);
    params->setWriteImage_KVDCreatorName(name + " Scanner");
    return params;
}

// Prepares everything one page needs and starts its job. It returns false when there is no
// temporary path; the former job is dropped by then, so sipWrap_ is null and the caller sends no
// rows.
bool MRVScanToPCController::startPage(const _MRVScanParams& settings) {
    if (Log_SupportExportRawDeviceFile()) {
        // The dump name takes the page index before it is raised below, so its number is one less
        // than the one used for the back side test.
        if (const auto base = Log_GenerateRawFilePathBaseOnTime(); base && !base->empty()) {
            dumpFileFromDevice_ =
                *base + "_" + std::to_string(currentPageIndex_) + "_rawScanToPC.bin";
            // Opening for writing creates the file or empties an old one, since pushRows only
            // appends to it.
            if (std::FILE* f = std::fopen(dumpFileFromDevice_.c_str(), "wb")) std::fclose(f);
        }
    }
    // Raised before pageParameters runs, which takes an even number as a back side.
    ++currentPageIndex_;
    dropPageJob();
    // Part of a row left from the page before would shift every row of this page.
    pendingDataFromScanner_.clear();
    auto params = pageParameters(settings);
    // This call also fills params, so it has to come before the job is created from them.
    auto actions = processOrderActions(settings.resolutionX, params->imageType(),
                                       uiScanReqInforParam_.bNeedScale != 0, *params);
    currentFilePath_ = getOutputFilePath();
    const auto temporary = getTempFilePathForWriting();
    if (!temporary) return false;
    currentFilePathTemp_ = *temporary;
    // Listed before the job starts, so the temporary file is on record even if the page fails
    // later.
    saveTempFileList_.push_back(currentFilePathTemp_);
    params->setWriteImage_Path(currentFilePathTemp_);
    // The member shares the object with the job. It must be set before the next line, which moves
    // params away.
    imageInformationForKEL_ = params;
    sipWrap_ = std::make_shared<SIPWrapper>(std::move(params), std::move(actions));
    sipWrap_->activateSIP_BackGround();
    return true;
}

// Chunks from the device need not end at the end of a row, so bytes gather in
// pendingDataFromScanner_ and only whole rows go to the job, each cut from the transfer length to
// the image length. With 2560 byte transfer rows and 2480 byte image rows, 6000 pending bytes hold
// two rows, or 4960 image bytes, with 880 bytes over. The caller makes sure sipWrap_ is set.
void MRVScanToPCController::pushRows(std::span<const std::uint8_t> data) {
    if (!dumpFileFromDevice_.empty()) appendToFile(dumpFileFromDevice_, data);
    const auto& info = scannerOutputImageInfor_;
    const std::size_t transferRow = info.tran_bitmapBytesPerRow;
    const std::size_t imageRow = info.imageArea_bitmapBytesPerRow;
    pendingDataFromScanner_.insert(pendingDataFromScanner_.end(), data.begin(), data.end());
    // Rows can be cut only if both lengths are above zero and the image row fits in the transfer
    // row. Otherwise the bytes stay pending and nothing is sent.
    if (transferRow == 0 || imageRow == 0 || imageRow > transferRow) return;
    const auto cut = takeWholeRowsCut(pendingDataFromScanner_, transferRow, imageRow);
    if (!cut.empty()) sipWrap_->sendDataInToSIP_ofSize(cut.data(), cut.size());
}

// Cancels the job before letting go of it. With no job it does nothing, so the start, finish and
// cancel paths can all call it without checking first.
void MRVScanToPCController::dropPageJob() {
    if (!sipWrap_) return;
    sipWrap_->requestCancelSIP();
    sipWrap_.reset();
}

void MRVScanToPCController::applyProgressFromKEL_to_UI() {
    if (!sipWrap_) return;
    const double progress = sipWrap_->getProgressValue();
    // Only a change of more than 0.01 is passed on. From 0.50, a value of 0.505 is dropped and
    // 0.52 is sent. The stored value is the last one sent, so small steps add up until they pass
    // the limit.
    if (std::abs(currentProgressValue_ - progress) * 100 <= 1) return;
    currentProgressValue_ = progress;
    // The value is copied into the closure, because the closure runs on the main thread, apart
    // from this call.
    platform::runloop::performOnMainThread(onMainThreadWhileAlive(
        [progress](MRVScanToPCController& self) { self.threadInform_Progress(progress); }));
}

// False when the page failed and the scan is to stop.
bool MRVScanToPCController::finishPage(bool* outNeedCancel) {
    // The job must hear that the page has ended before the wait begins, as no more rows will come
    // for it.
    sipWrap_->informDeviceReach_STATUS_IMAGE_END();
    while (!sipWrap_->isSIPProcessDone()) {
        sleep(kJobPoll);
        // A cancel leaves with the job still set. The caller checks for a cancel right after this
        // call, drops the job there and sets outNeedCancel.
        if (userRequestCancel()) return true;
        applyProgressFromKEL_to_UI();
    }
    if (sipWrap_->hasError() != 0) {
        // The caller does not read the return value, so the failure reaches it through this code
        // and outNeedCancel.
        scanToPcErrorCode_ = kExportFileError;
        if (outNeedCancel) *outNeedCancel = true;
        return false;
    }
    // Pages of a multi-page job stay in their temporary files, listed in saveTempFileList_. A
    // single page is moved unless a cancel came in after the wait.
    if (!mMultiPage() && !userRequestCancel()) {
        // A successful move is not enough; the file must also be found at its final path before it
        // enters finalSaveFileList_.
        if (!moveIntoPlace(currentFilePathTemp_, currentFilePath_) ||
            !Utility::FileExist(currentFilePath_)) {
            MRV_LOG_ERRORF("Error can not write to path: %s", currentFilePath_.c_str());
            scanToPcErrorCode_ = kExportFileError;
            Utility::DeleteFileOrFolder(currentFilePathTemp_);
            // Raising the cancel flag makes the caller's last check set outNeedCancel, which is
            // why it is not set here.
            setUserRequestCancel(true);
            return false;
        }
        finalSaveFileList_.push_back(currentFilePath_);
    }
    dropPageJob();
    if (!dumpFileFromDevice_.empty()) {
        const auto& info = scannerOutputImageInfor_;
        Utility::
            CreateTiffImageFromRawFile_withImageWidth_withImageHeight_withIsGray_withIsBW_withOutFilePath(
                dumpFileFromDevice_, info.imageArea_bitmapPixelWidth,
                info.imageArea_bitmapPixelHeight, info.bitmapNumComponents == 1, false,
                dumpFileFromDevice_ + ".tiff");
        // An empty name stops pushRows from writing to this dump; startPage sets a new one for the
        // next page.
        dumpFileFromDevice_.clear();
    }
    return true;
}

// Receives the scan data chunk by chunk. The first chunk of a page starts its job, each chunk's
// rows are pushed to it, and the last chunk waits for the result and puts the file in place. One
// chunk may be both first and last.
void MRVScanToPCController::
    ReadOutputImageData_withSettings_isPageFirstData_isPageFinish_outNeedCancel(
        std::span<const std::uint8_t> data, _MRVScanParams settings, bool isPageFirstData,
        bool isPageFinish, bool* outNeedCancel) {
    // This copy of the request holds the scan password.
    const mfp::WipeOnExit wipePassword(settings.sPassword);
    if (isPageFirstData && !startPage(settings)) {
        MRV_LOG_ERROR("Error sipWrap");
        scanToPcErrorCode_ = kExportFileError;
    }
    // There is no job if the start failed or an earlier chunk dropped it. Further chunks of that
    // page then pass straight to the cancel check.
    if (sipWrap_) {
        // The job works in the background, so an error may have come up since the last chunk. It
        // is looked for before more rows are sent.
        if (sipWrap_->hasError() != 0) {
            MRV_LOG_ERROR("KEL init error");
            scanToPcErrorCode_ = kExportFileError;
            dropPageJob();
            setUserRequestCancel(true);
        } else {
            pushRows(data);
            // Checked again after the push, so that a cancelled page is not finished.
            if (!userRequestCancel()) {
                applyProgressFromKEL_to_UI();
                if (isPageFinish) finishPage(outNeedCancel);
            }
        }
    }
    // A cancel by the user, a job error and a failed move all meet here, as each of them raises
    // the same flag. outNeedCancel may be null.
    if (userRequestCancel()) {
        if (outNeedCancel) *outNeedCancel = true;
        dropPageJob();
    }
}
