// The scan-to-PC worker: the device's settings, the output folder from the scan-button
// settings, the name base, the scan request and geometry, the scan with this controller as
// the engine's delegate, the merge of a multi-page file, and the job end on the main thread.
#include <algorithm>
#include <cmath>
#include <exception>

#include "Common/MRVScanButtonConfig.h"
#include "Common/MRVSecureWipe.h"
#include "Common/comKorvalenNdLoomfieldScannerMRVScanUserInfo.h"
#include "FWKCommunication/ScanExecute/comKorvalenNdLoomfieldScannerMRVDeviceCapacity.h"
#include "FWKCommunication/ScanExecute/comKorvalenNdLoomfieldScannerMRVScanExecute.h"
#include "FWKCommunication/comKorvalenNdLoomfieldScannerMRVUtility.h"
#include "FWKImageProcess/MRVSIPWrapper.h"
#include "Logger/Logger.h"
#include "Vantriel/ScanToPC/MRVScanToPCController.h"
#include "platform/runloop/RunLoop.h"
#include "platform/workspace/Workspace.h"

using Utility = comKorvalenNdLoomfieldScannerMRVUtility;
using SIPWrapper = comKorvalenNdLoomfieldScannerMRVSIPWrapper;
using SIPParams = comKorvalenNdLoomfieldScannerMRVSIPParams;
using platform::PlistValue;

namespace {

// While it waits, requestCancelScanThread looks at the busy flag again after each pause of this
// length, so it can return up to 0.2 s after the worker has cleared the flag. The pause goes
// through sleep(), so a sleeper set by a test replaces it.
constexpr std::chrono::duration<double> kCancelPoll{0.2};

}  // namespace

// lock_ guards this flag and the busy flag because the main thread sets or waits on them while the
// worker reads or changes them. The other job fields are reset without the lock.
bool MRVScanToPCController::userRequestCancel() {
    std::lock_guard lock(lock_);
    return userRequestCancel_;
}

bool MRVScanToPCController::mProcessIsBusy() {
    std::lock_guard lock(lock_);
    return mProcessIsBusy_;
}

void MRVScanToPCController::setProcessBusy(bool busy) {
    std::lock_guard lock(lock_);
    mProcessIsBusy_ = busy;
}

void MRVScanToPCController::setUserRequestCancel(bool cancel) {
    std::lock_guard lock(lock_);
    userRequestCancel_ = cancel;
}

bool MRVScanToPCController::CheckUserRequestCancel() { return userRequestCancel(); }

std::uint32_t MRVScanToPCController::GetScanReadBandSize() {
    return icaVirtualScannerObject_ ? icaVirtualScannerObject_->scanReadBandSize() : 0x40000;
}

// The engine stays with the controller for the whole job; the scan job never asks for it.
std::unique_ptr<MRVScanToPCController::Engine> MRVScanToPCController::GetScanExecuteObject() {
    return nullptr;
}

// The closure holds the alive token instead of a bare pointer. Work still queued when the token
// has expired finds lock() empty and does nothing, so a late finish or progress call cannot reach
// a destroyed controller.
MRVScanToPCController::MoreWork MRVScanToPCController::onMainThreadWhileAlive(
    std::function<void(MRVScanToPCController&)> work) {
    return [alive = aliveToken(), work = std::move(work)] {
        if (auto self = alive.lock()) work(**self);
    };
}

// Must not run beside a worker, since only the two flags are reset under the lock. Clearing
// saveTempFileList_ forgets the paths without deleting the files, and deleteTemporaryFiles works
// from that list, so files still wanted gone have to be deleted first.
void MRVScanToPCController::resetJobState() {
    {
        std::lock_guard lock(lock_);
        mProcessIsBusy_ = false;
        userRequestCancel_ = false;
    }
    imageInformationForKEL_.reset();
    dropPageJob();
    pendingDataFromScanner_.clear();
    // getOutputFilePath increments before use, so the first page gets number 1, the same name that
    // SetupFileNameBase probed.
    mCurrentFileIndex_ = 0;
    saveTempFileList_.clear();
    finalSaveFileList_.clear();
    mOutputDirPathForTempFile_.clear();
    scanToPcErrorCode_ = 0;
    currentProgressValue_ = 0;
    setMSRGBConversion(true);
}

// The flag goes up before the thread exists, so a cancel that follows at once waits for the job
// instead of taking it for idle. The old thread is joined first because destroying a joinable
// std::thread terminates the process. The cancel flag is left as it stands: a cancel made before
// the start still counts.
void MRVScanToPCController::startWorker() {
    setProcessBusy(true);
    if (worker_ && worker_->joinable()) worker_->join();
    worker_ = std::make_unique<std::thread>([this] { executeScanThread(); });
}

// Blocks the caller until the worker has cleared the busy flag, and returns at once when no job
// runs. The cancel flag stays set afterwards; resetJobState lowers it.
void MRVScanToPCController::requestCancelScanThread() {
    setUserRequestCancel(true);
    while (mProcessIsBusy()) sleep(kCancelPoll);
}

// Each step runs only when the one before returned 0, and the first error code becomes the job's
// result. Without an engine the result stays kDeviceOffline. Exceptions are turned into
// kExportFileError here because one leaving a thread function would end the process.
void MRVScanToPCController::executeScanThread() {
    // The previous worker, joined in startWorker after the flag was raised, may have lowered it on
    // its way out, so it is raised again.
    setProcessBusy(true);
    std::int32_t result = kDeviceOffline;
    try {
        if (scanExecuteObject_) {
            result = SetupParametersFromScanner();
            if (result == 0) result = readOutputSettings();
            if (result == 0) result = SetupFileNameBase() ? startScanning() : kExportFileError;
        }
    } catch (const std::exception& e) {
        MRV_LOG_ERRORF("exception : %s", e.what());
        result = kExportFileError;
    }
    // The order of these three steps matters. The closure is built first because aliveToken()
    // needs the controller. The flag drops before the closure is posted because the main thread
    // may be blocked in requestCancelScanThread and can serve its loop only after that. From then
    // on the worker touches no member.
    auto finish = onMainThreadWhileAlive(
        [result](MRVScanToPCController& self) { self.threadInform_Finish(result); });
    setProcessBusy(false);
    platform::runloop::performOnMainThread(std::move(finish));
}

std::int32_t MRVScanToPCController::readOutputSettings() {
    mOutputDirPath_.clear();
    comKorvalenNdLoomfieldScannerMRVScanButtonConfig config;
    config.readFromConfigFile();  // the defaults stand in for a missing file
    mOutputDirPath_ = config.outputFolder();
    mOpenFileAfterScan_ = config.openApplication();
    // Checked before any name is probed or sheet fed, so a job with no folder to write to ends
    // with the paper still in the feeder.
    if (!Utility::FolderExist(mOutputDirPath_)) return kOutputFolderNotFound;
    return 0;
}

std::int32_t MRVScanToPCController::startScanning() {
    pendingDataFromScanner_.clear();
    scanProcessDone_ = false;
    dropPageJob();
    dumpFileFromDevice_.clear();
    currentPageIndex_ = 0;
    uiScanReqInforParam_ = {};
    std::int32_t result = kExportFileError;
    // Caught here although executeScanThread catches too: endScanning below has to run after an
    // exception as well, or the scan password would stay in the request.
    try {
        result = runScan();
    } catch (const std::exception& e) {
        MRV_LOG_ERRORF("exception : %s", e.what());
        result = kExportFileError;
    }
    endScanning();
    return result;
}

void MRVScanToPCController::endScanning() {
    // The request held the device's scan password.
    mfp::secureWipe(scanParam_.sPassword, sizeof(scanParam_.sPassword));
    scanProcessDone_ = true;
    currentPageIndex_ = 0;
}

// buildScanRequest comes first because it sets the scan mode that computeScanGeometry uses to ask
// for the native resolution. A cancel seen before the scan leaves the result at 0, so it is not
// reported as an error, and mergePages then declines on the same flag.
std::int32_t MRVScanToPCController::runScan() {
    if (!icaVirtualScannerObject_) {
        MRV_LOG_ERROR("icaVirtualScannerObject was not inited -> error");
        return kExportFileError;
    }
    if (const auto result = buildScanRequest(); result != 0) return result;
    if (const auto result = computeScanGeometry(); result != 0) return result;
    std::int32_t result = 0;
    if (!userRequestCancel()) result = scanExecuteObject_->doScan_withDelegateUI(scanParam_, this);
    if (sipWrap_) dropPageJob();
    if (result != 0) return result;
    return mergePages();
}

std::int32_t MRVScanToPCController::buildScanRequest() {
    const auto* capacity = icaVirtualScannerObject_->deviceCapacity();
    if (!capacity) return kExportFileError;
    Utility::initMRVScanParams_basicMeasureUnit_measureUnitDivisor_transferWidthBase(
        &scanParam_, capacity->basicMeasureUnit(), capacity->measureUnitDivisor(),
        capacity->transferWidthBase());
    // Wiped before it is filled, so no tail of a longer earlier password remains behind a shorter
    // one.
    mfp::secureWipe(scanParam_.sPassword, sizeof(scanParam_.sPassword));
    icaVirtualScannerObject_->GetPassword_withBufferLen(scanParam_.sPassword, 127);
    using UserInfo = comKorvalenNdLoomfieldScannerMRVScanUserInfo;
    // The code set, host name and login name are optional: a failure is logged and the scan goes
    // on without it.
    if (!UserInfo::GetCodeSet_withBufferSize(scanParam_.sCodeSet, 32))
        MRV_LOG_ERROR("can not get Codeset but still alow to scan");
    if (!UserInfo::GetHostName_withBufferSize(scanParam_.sHostName, 32))
        MRV_LOG_ERROR("can not get HostName but still alow to scan");
    if (!UserInfo::GetLoginName_withBufferSize(scanParam_.sUserName, 32))
        MRV_LOG_ERROR("can not get LoginName but still alow to scan");

    switch (mPixelType()) {
        case 0:
            scanParam_.imageComposition = 67;
            break;
        case 1:
            scanParam_.imageComposition = 2;
            break;
        default:
            scanParam_.imageComposition = 5;
            break;
    }
    scanParam_.scanRequestType = 1;
    // Paper in the feeder decides the source. On the flatbed duplex is forced to 0 even when both
    // sides were chosen, so no back side is expected there.
    if (mADFPaperExist()) {
        scanParam_.scanMode = kMRVScanModeFeeder;
        scanParam_.duplex = mDuplexEnabled() ? 1 : 0;
    } else {
        scanParam_.scanMode = kMRVScanModeFlatbed;
        scanParam_.duplex = 0;
    }
    return 0;
}

std::int32_t MRVScanToPCController::buildScanArea(__RectDouble& area, MRVSizeDouble& maxSize) {
    const auto& scanner = *icaVirtualScannerObject_;
    const bool feeder = mADFPaperExist();
    // The feeder offset counts only beyond 0.01 in either direction: 0.005 becomes 0, while -0.02
    // is kept. A flatbed area starts at 0.
    area = {feeder && std::fabs(mADFOffset()) > 0.01 ? mADFOffset() : 0.0, 0.0,
            mDocumentSize().width, mDocumentSize().height};
    maxSize = feeder ? MRVSizeDouble{scanner.maxADFScan_Width(), scanner.maxADFScan_Height()}
                     : MRVSizeDouble{scanner.maxPlatenScan_Width(), scanner.maxPlatenScan_Height()};
    switch (scanner.deviceDefaultUnit()) {
        case 0:
            MRV_LOG_DEBUG("current unit is INCH");
            return 0;
        case 1:
            MRV_LOG_ERROR("current unit is CM");
            // The area is in inches up to here, so a page of 8.5 x 11 becomes 21.59 x 27.94.
            // maxSize is passed on as the scanner reports it.
            area.x *= 2.54, area.y *= 2.54, area.width *= 2.54, area.height *= 2.54;
            return 0;
        default:
            MRV_LOG_ERRORF("current unit is not support: %d", scanner.deviceDefaultUnit());
            return kExportFileError;
    }
}

std::int32_t MRVScanToPCController::computeScanGeometry() {
    const auto& scanner = *icaVirtualScannerObject_;
    __RectDouble area{};
    MRVSizeDouble maxSize{};
    if (const auto result = buildScanArea(area, maxSize); result != 0) return result;
    const std::uint32_t native = scanner.getNativeDpiWithRequestDpi_scanMode(
        mResolutionX(), static_cast<std::uint32_t>(scanParam_.scanMode));
    if (native == 0) {
        MRV_LOG_ERROR("nativeScanDPI invalid");
        return kExportFileError;
    }
    __RectInt pixels{};
    if (!Utility::
            caculateScanSizeInformation_with_request_imageAreaCustomUnit_with_ScanLengthUnit_with_maxScanSize_with_nativeScanDPI_out_request_imageAreaPixel_out_scanParam(
                mResolutionX(), area, scanner.deviceDefaultUnit(), maxSize, native, &pixels,
                &scanParam_)) {
        MRV_LOG_ERROR("MRVScanExecute caculateScanSizeInformation has -> error");
        return kExportFileError;
    }
    if (!modelKnown()) return kExportFileError;
    scannerOutputImageInfor_ = Utility::getOutPutImageInfor(&scanParam_);
    auto& request = uiScanReqInforParam_;
    // Scaling is needed when the device scans at another resolution than the one asked for. With
    // 600 native and 400 requested, width and height are the pixels computed for the request; with
    // 300 and 300 they are the bitmap size expected from the device.
    request.bNeedScale = native != mResolutionX() ? 1 : 0;
    request.resolution = mResolutionX();
    request.originX = static_cast<std::uint32_t>(pixels.x);
    request.originY = static_cast<std::uint32_t>(pixels.y);
    request.width = request.bNeedScale ? static_cast<std::uint32_t>(pixels.width)
                                       : scannerOutputImageInfor_.imageArea_bitmapPixelWidth;
    request.height = request.bNeedScale ? static_cast<std::uint32_t>(pixels.height)
                                        : scannerOutputImageInfor_.imageArea_bitmapPixelHeight;
    return 0;
}

// True only when the device list has an entry with exactly this model name and a DeviceInfo key,
// and the scanner's properties hold LimitSizeDefine. An unreadable list or an empty model name
// counts as unknown, which ends the job with kExportFileError. The caller must already have
// checked the scanner object.
bool MRVScanToPCController::modelKnown() const {
    const auto& scanner = *icaVirtualScannerObject_;
    const auto& path = scanner.deviceInfoPath();
    auto deviceInfo = path ? PlistValue::readFile(*path) : std::nullopt;
    const PlistValue* devices = deviceInfo ? deviceInfo->find("Devices") : nullptr;
    bool known = false;
    if (devices && devices->asArray() && !scanner.modelName().empty()) {
        for (const auto& entry : *devices->asArray()) {
            const auto* model = entry.find("ModelName");
            if (model && model->asString() && !model->asString()->empty() &&
                *model->asString() == scanner.modelName() && entry.find("DeviceInfo")) {
                known = true;
                break;
            }
        }
    }
    const auto& properties = scanner.scannerProperties();
    return known && properties && properties->find("LimitSizeDefine");
}

std::int32_t MRVScanToPCController::mergePages() {
    if (!mMultiPage() || saveTempFileList_.empty() || userRequestCancel() ||
        !imageInformationForKEL_)
        return 0;
    platform::runloop::performOnMainThread(onMainThreadWhileAlive(
        [](MRVScanToPCController& self) { self.threadInform_Progress(-1); }));
    // The merged file is written as a temporary file of its own and then moved to its name,
    // so a file that appeared there meanwhile is never overwritten.
    const auto merged = getTempFilePathForWriting();
    if (!merged) return kExportFileError;
    // Listed before it is written, so deleteTemporaryFiles also finds it when the merge fails.
    saveTempFileList_.push_back(*merged);
    // A copy, so the file type and path set for the merge do not change the parameters kept from
    // the scan.
    auto params = std::make_shared<SIPParams>(*imageInformationForKEL_);
    params->setWriteImage_FileType(mFileType());
    params->setWriteImage_Path(*merged);
    params->setWriteImage_MultiPage(mMultiPage());
    // The last entry is the merge target just added and must not be read as a page: three pages
    // make a list of four, of which the first three are merged.
    std::vector<std::string> pages(saveTempFileList_.begin(), saveTempFileList_.end() - 1);
    auto job = std::make_unique<SIPWrapper>(std::move(params), std::vector<std::int64_t>{});
    if (!job->mergeTiffFiles(pages)) {
        MRV_LOG_ERROR("sipWrap mergeTiffFiles function error");
        return kExportFileError;
    }
    if (!Utility::FileExist(*merged) || !moveIntoPlace(*merged, currentFilePath_)) {
        MRV_LOG_ERRORF("(multi Page) Error can not write to path: %s", currentFilePath_.c_str());
        return kExportFileError;
    }
    // Recorded only after the move has succeeded. threadInform_Finish deletes only a file found in
    // this list, so a stranger's file that blocked the name is left alone.
    finalSaveFileList_.push_back(currentFilePath_);
    return 0;
}

void MRVScanToPCController::threadInform_Finish(std::int32_t result) {
    try {
        if (mMultiPage() && (result != 0 || scanToPcErrorCode_ != 0 || userRequestCancel())) {
            // A failed or cancelled multi-page job removes its merged file (only one this job
            // made); the finished files of a single-page job stay.
            auto made =
                std::find(finalSaveFileList_.begin(), finalSaveFileList_.end(), currentFilePath_);
            if (made != finalSaveFileList_.end()) {
                if (Utility::FileExist(currentFilePath_))
                    Utility::DeleteFileOrFolder(currentFilePath_);
                finalSaveFileList_.erase(made);
            }
        }
        // A result of 0 does not clear a code that was stored earlier in the job, for example by a
        // failed page.
        if (result != 0) scanToPcErrorCode_ = result;
        btnCancel(false);
        // A cancel leaves the code at 0, so the pages a cancelled single-page job had finished are
        // still opened when the setting asks for it.
        if (mOpenFileAfterScan_ && scanToPcErrorCode_ == 0) {
            std::vector<std::string> files;
            for (const auto& path : finalSaveFileList_)
                if (!path.empty() && Utility::FileExist(path)) files.push_back(path);
            if (!files.empty()) platform::workspace::Workspace::sharedWorkspace().openFiles(files);
        }
    } catch (const std::exception& e) {
        MRV_LOG_ERRORF("exception : %s", e.what());
    }
}
