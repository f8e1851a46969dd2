// A whole scan request: busy guard, device information, the request record with identity,
// password, transfer format, scan mode, resolutions and areas, the model's size limits, the
// scan job with this scanner as its delegate, and the closing status and notification.
#include "Common/MRVSecureWipe.h"
#include "Common/comKorvalenNdLoomfieldScannerMRVScanUserInfo.h"
#include "FWKCommunication/ScanExecute/comKorvalenNdLoomfieldScannerMRVDeviceCapacity.h"
#include "FWKCommunication/ScanExecute/comKorvalenNdLoomfieldScannerMRVScanExecute.h"
#include "FWKCommunication/comKorvalenNdLoomfieldScannerMRVUtility.h"
#include "FWKImageProcess/MRVSIPJpegDecodeWrapper.h"
#include "FWKImageProcess/MRVSIPWrapper.h"
#include "Logger/Logger.h"
#include "Vantriel/ImageCapture/MRVImageFileProvider/comKorvalenNdLoomfieldScannerMRVImageFileProvider.h"
#include "Vantriel/ImageCapture/MRVPlistReading.h"
#include "Vantriel/ImageCapture/MRVVirtualScanner/comKorvalenNdLoomfieldScannerMRVVirtualScanner.h"

using VirtualScanner = comKorvalenNdLoomfieldScannerMRVVirtualScanner;
using platform::PlistValue;

namespace {

constexpr OSErr kScanFailed = -9912;
constexpr OSErr kScanRefused = -36;
constexpr std::int32_t kMediaNotPresent = 1027;

double settingNumber(const PlistValue& settings, const char* key) {
    return plistNumber(settings.find(key)).value_or(0);
}

// A missing limit reads as 0, and CheckScanSizeMax then refuses any image with pixels in it.
std::int64_t limitNumber(const PlistValue& limits, const char* key) {
    return static_cast<std::int64_t>(plistNumber(limits.find(key)).value_or(0));
}

}  // namespace

// Reads the flag under the same lock that refuseBusyScan and endScan take to change it.
bool VirtualScanner::scanBusyCommunication() {
    std::lock_guard lock(lock_);
    return scanBusyCommunication_;
}

// The parameter block is ignored: the request is built from settings already stored in this
// object. The call returns when the job is over, with 0 for a normal end and also for a cancel
// seen before the job starts.
OSErr VirtualScanner::startScanningWithParams(const ICD_ScannerStartPB*) {
    // A refused start must leave here without endScan, which would clear the busy flag and the
    // buffers of the scan that is still running.
    if (auto refused = refuseBusyScan()) return *refused;
    scanErrorCode_ = 0;
    currentPageIndex_ = 0;
    bNeedSwapPageSizeForRotate_ = false;

    auto job = GetScanExecuteObject();
    std::optional<OSErr> refused;
    if (!job) {
        MRV_LOG_FATAL("can not scan : GetScanExecuteObject return nil");
        NotifyError(kScanFailed);
        NotifyScanCanceled();
        refused = kScanFailed;
    } else {
        refused = prepareScanRequest(job.get());
    }
    // Each step runs only if the one before returned nullopt. A step that refuses has already sent
    // its own notices, so the shared exit just cleans up. The order matters: prepareScanRequest
    // initialises scanParam_ and may refresh the device information, and checkModelAndLimits
    // judges the image size that computeScanGeometry stored.
    if (!refused) refused = chooseImageComposition();
    if (!refused) refused = computeScanGeometry();
    if (!refused) refused = checkModelAndLimits();
    if (refused) {
        endScan();
        return *refused;
    }

    std::int32_t result = 0;
    if (!CheckUserRequestCancel()) {
        // The job works on a copy, so the password is held twice: this copy is wiped as soon as
        // doScan returns, the one in scanParam_ by endScan.
        _MRVScanParams request = scanParam_;
        result = job->doScan_withDelegateUI(request, this);
        mfp::secureWipe(request.sPassword, sizeof(request.sPassword));
    }
    job.reset();
    // A page job left by a failed page ends with the request.
    if (sipWrap_) {
        sipWrap_->requestCancelSIP();
        sipWrap_.reset();
    }
    kelJpegDecompress_.reset();
    if (finalScanImageFileGenerator_) {
        finalScanImageFileGenerator_->requestCancel();
        finalScanImageFileGenerator_.reset();
    }
    // A raw file still open here belongs to a page that never finished.
    discardRawFile();
    // finishScan sends the closing notices while the busy flag is still set, so a start attempted
    // during them is refused. endScan then frees the scanner.
    const OSErr status = finishScan(result);
    endScan();
    return status;
}

std::optional<OSErr> VirtualScanner::refuseBusyScan() {
    {
        // Test and set in one section, so that two starts cannot both pass.
        std::lock_guard lock(lock_);
        if (!scanBusyCommunication_) {
            // With no device record the flag stays false, so that refusal needs no endScan.
            // Otherwise the flag goes from false to true here and the caller owns the scan.
            scanBusyCommunication_ = deviceObjectInfo_ != nullptr;
            if (scanBusyCommunication_) return std::nullopt;
        }
    }
    if (!deviceObjectInfo_) {
        MRV_LOG_ERROR("Error: invalid param");
        return kScanRefused;
    }
    // The busy notices go out after the lock is released, so a host callback that asks
    // scanBusyCommunication can take it.
    NotifyError(kScanRefused);
    NotifyScanCanceled();
    return kScanRefused;
}

std::optional<OSErr> VirtualScanner::prepareScanRequest(
    comKorvalenNdLoomfieldScannerMRVScanExecute* job) {
    // A failed earlier read of the device information is tried again here. If it fails once more
    // the flag stays set and the next request repeats the attempt; a success clears it.
    if (deviceReadSetupInforError_) {
        deviceReadSetupInforError_ = !getDeviceInformation_ForScanningProcess(job);
        if (deviceReadSetupInforError_) {
            MRV_LOG_FATAL("can not scan because driver can not get right information from device");
            NotifyError(kScanFailed);
            NotifyScanCanceled();
            return kScanFailed;
        }
    }
    pendingDataFromScanner_.clear();
    currentPageProcessData_.clear();
    currentPageProcessRow_ = 0;
    scanProcessDone_ = false;
    userRequestCancel_ = false;

    comKorvalenNdLoomfieldScannerMRVUtility::
        initMRVScanParams_basicMeasureUnit_measureUnitDivisor_transferWidthBase(
            &scanParam_, deviceCapacity_->basicMeasureUnit(), deviceCapacity_->measureUnitDivisor(),
            deviceCapacity_->transferWidthBase());
    GetPassword_withBufferLen(scanParam_.sPassword, 127);
    using UserInfo = comKorvalenNdLoomfieldScannerMRVScanUserInfo;
    if (!UserInfo::GetCodeSet_withBufferSize(scanParam_.sCodeSet, 32))
        MRV_LOG_ERROR("can not get Codeset but still alow to scan");
    if (!UserInfo::GetHostName_withBufferSize(scanParam_.sHostName, 32))
        MRV_LOG_ERROR("can not get Hostname but still alow to scan");
    if (!UserInfo::GetLoginName_withBufferSize(scanParam_.sUserName, 32))
        MRV_LOG_ERROR("can not get LoginName but still alow to scan");

    // With neither a USB location nor a network address there is no device to reach. The host gets
    // the cancel notice alone, without an error notice before it.
    if (usbLocationID_ == 0 && networkIPAddress_.empty()) {
        NotifyScanCanceled();
        return kScanFailed;
    }
    return std::nullopt;
}

// Picks the transfer from the image type bits, then maps it and the colour choice to a composition
// code. The highest known bit wins: 0x07 gives Jpeg, 0x02 Vell, 0x01 Raw. A value such as 0x08,
// with none of the three bits, is refused, while 0 falls back to the choice by connection.
std::optional<OSErr> VirtualScanner::chooseImageComposition() {
    enum class Transfer { Raw, Vell, Jpeg };
    const std::uint8_t bits = deviceCapacity_->deviceSupportedImageType();
    bool oldDevice = false;
    Transfer transfer = Transfer::Raw;
    if (!supportDeviceSupportImageType_) {
        MRV_LOG_DEBUG(
            "self.userSettingAllowJpeg is OFF, imageComposition will be like in old device");
        oldDevice = true;
    } else if (bits == 0) {
        oldDevice = true;
    } else if (bits & 4) {
        transfer = Transfer::Jpeg;
    } else if (bits & 2) {
        // Both Raw and Vell are offered, as in 0x03: oldDevice then overrides the transfer set on
        // the next line, giving Raw over USB and Vell over the network.
        oldDevice = (bits & 1) != 0;
        transfer = Transfer::Vell;
    } else if (bits & 1) {
        transfer = Transfer::Raw;
    } else {
        MRV_LOG_FATAL("can not scan: invalid self.deviceCapacity.deviceSupportedImageType");
        MRV_LOG_FATALF("         self.deviceCapacity.deviceSupportedImageType = 0x%x", bits);
        NotifyError(kScanFailed);
        NotifyScanCanceled();
        return kScanFailed;
    }
    if (oldDevice) {
        MRV_LOG_DEBUG("\t-> imageComposition will be like in old device: usb: raw, net: vell");
        transfer = usbLocationID_ != 0 ? Transfer::Raw : Transfer::Vell;
    }
    // Pixel types 0 and 1 take the second code of each pair below. Type 2 over USB with bits 0x03
    // ends as Raw in colour, code 5.
    const bool colour = pixelType() > 1;
    MRV_LOG_DEBUGF("bScanInColor = %d, bScanInJpeg = %d, bScanInVell = %d", colour,
                   transfer == Transfer::Jpeg, transfer == Transfer::Vell);
    switch (transfer) {
        case Transfer::Jpeg:
            scanParam_.imageComposition = colour ? 0x10 : 0x20;
            break;
        case Transfer::Vell:
            scanParam_.imageComposition = colour ? 0x45 : 0x42;
            break;
        case Transfer::Raw:
            scanParam_.imageComposition = colour ? 5 : 2;
            break;
    }
    MRV_LOG_DEBUGF("scanParam.imageComposition = 0x%x", scanParam_.imageComposition);
    return std::nullopt;
}

std::optional<OSErr> VirtualScanner::computeScanGeometry() {
    // Any unit other than "3" is scanned as flatbed, and duplexRequest_ then has no effect.
    const bool feeder = selectedFunctionalUnitTypeString_ == "3";
    scanParam_.scanMode = feeder ? kMRVScanModeFeeder : kMRVScanModeFlatbed;
    scanParam_.duplex = feeder && duplexRequest_ ? 1 : 0;

    const auto requestDpi = static_cast<std::uint32_t>(xResolution());
    std::uint32_t scanDpi = devicePreviewDPI_;
    scanParam_.scanRequestType = sendProgressNotificationsWithOverviewData_ ? 9 : 0;
    // An overview scan goes straight to devicePreviewDPI_. Other scans need a native resolution
    // for the requested one; 0 means there is none, and the host gets a cancel notice without an
    // error.
    if (!sendProgressNotificationsWithOverviewData_) {
        scanDpi = getNativeDpiWithRequestDpi_scanMode(
            requestDpi, static_cast<std::uint32_t>(scanParam_.scanMode));
        if (scanDpi == 0) {
            NotifyScanCanceled();
            return kScanFailed;
        }
    }

    __RectDouble area{settingNumber(scanImageSettings_, "offsetX"),
                      settingNumber(scanImageSettings_, "offsetY"),
                      settingNumber(scanImageSettings_, "scanImageWidth"),
                      settingNumber(scanImageSettings_, "scanImageHeight")};
    MRVSizeDouble maxSize{maxPlatenScan_Width_, maxPlatenScan_Height_};
    if (feeder) {
        // The feeder ignores offsetX and centres the sheet. With a maximum of 8.5 inches, a width
        // of 5 gives (8.5 - 5) * 0.5 = 1.75; offsetY still comes from the settings.
        area.x = (maxADFScan_Width_ - area.width) * 0.5;
        maxSize = {maxADFScan_Width_, maxADFScan_Height_};
    }
    __RectInt pixels{};
    if (!comKorvalenNdLoomfieldScannerMRVUtility::
            caculateScanSizeInformation_with_request_imageAreaCustomUnit_with_ScanLengthUnit_with_maxScanSize_with_nativeScanDPI_out_request_imageAreaPixel_out_scanParam(
                requestDpi, area, deviceDefaultUnit_, maxSize, scanDpi, &pixels, &scanParam_)) {
        MRV_LOG_FATAL("MRVScanExecute caculateScanSizeInformation return ERROR");
        NotifyError(kScanFailed);
        NotifyScanCanceled();
        return kScanFailed;
    }
    uiScanReqInforParam_ = {};
    uiScanReqInforParam_.bNeedScale = scanDpi != requestDpi ? 1 : 0;
    uiScanReqInforParam_.resolution = requestDpi;
    uiScanReqInforParam_.originX = static_cast<std::uint32_t>(pixels.x);
    uiScanReqInforParam_.originY = static_cast<std::uint32_t>(pixels.y);
    scannerOutputImageInfor_ =
        comKorvalenNdLoomfieldScannerMRVUtility::getOutPutImageInfor(&scanParam_);
    // With scaling, the final image has the size worked out for the requested resolution; without
    // it, the size of the bitmap the scanner delivers. CheckScanSizeMax later judges whichever was
    // stored here.
    if (uiScanReqInforParam_.bNeedScale) {
        uiScanReqInforParam_.width = static_cast<std::uint32_t>(pixels.width);
        uiScanReqInforParam_.height = static_cast<std::uint32_t>(pixels.height);
    } else {
        uiScanReqInforParam_.width = scannerOutputImageInfor_.imageArea_bitmapPixelWidth;
        uiScanReqInforParam_.height = scannerOutputImageInfor_.imageArea_bitmapPixelHeight;
    }
    return std::nullopt;
}

// Refuses a model that the device list does not describe. The list, the model name, a matching
// entry with DeviceInfo and the LimitSizeDefine key must all be there before the size is checked.
std::optional<OSErr> VirtualScanner::checkModelAndLimits() {
    auto deviceInfo = deviceInfoPath_ ? PlistValue::readFile(*deviceInfoPath_) : std::nullopt;
    const PlistValue* devices = deviceInfo ? deviceInfo->find("Devices") : nullptr;
    const PlistValue* entryInfo = nullptr;
    bool emptyDevices = false;
    if (devices && devices->asArray() && !modelName_.empty()) {
        emptyDevices = devices->asArray()->empty();
        for (const auto& entry : *devices->asArray()) {
            const auto* model = entry.find("ModelName");
            if (model && model->asString() && !model->asString()->empty() &&
                *model->asString() == modelName_) {
                entryInfo = entry.find("DeviceInfo");
                break;
            }
        }
    }
    const bool hasLimits = scannerProperties_ && scannerProperties_->find("LimitSizeDefine");
    if (!entryInfo || !hasLimits) {
        NotifyScanCanceled();
        // 1044 is returned for a Devices array that is present but empty, provided a model name is
        // set; the other gaps give kScanFailed.
        return emptyDevices ? OSErr{1044} : kScanFailed;
    }
    if (const OSErr status = CheckScanSizeMax(uiScanReqInforParam_); status != 0) {
        NotifyError(status);
        NotifyScanCanceled();
        return status;
    }
    return std::nullopt;
}

// The limits are inclusive: with MaxHorizontalPixels at 300 a width of 300 passes and 301 is
// refused. The product is tested as well, since an image can keep within both sides and still have
// too many pixels.
OSErr VirtualScanner::CheckScanSizeMax(_ScaleInformation info) const {
    const PlistValue* limits =
        scannerProperties_ ? scannerProperties_->find("LimitSizeDefine") : nullptr;
    if (!limits || !limits->asDictionary() || limits->asDictionary()->empty()) {
        MRV_LOG_FATAL("LimitSizeDefine dictionary is NULL");
        return kScanRefused;
    }
    const std::int64_t maxWidth = limitNumber(*limits, "MaxHorizontalPixels");
    const std::int64_t maxHeight = limitNumber(*limits, "MaxVerticalPixels");
    const std::int64_t maxAmount = limitNumber(*limits, "MaxPixelAmmount");
    // Widened to 64 bits before multiplying: 70000 x 70000 is 4900000000, which would wrap in 32
    // bits.
    const std::int64_t width = info.width, height = info.height;
    if (width > maxWidth || height > maxHeight) {
        MRV_LOG_FATALF(
            "Scan area too big. width,height == %ld x %ld (max width, height == %d x %d)",
            static_cast<long>(width), static_cast<long>(height), static_cast<int>(maxWidth),
            static_cast<int>(maxHeight));
        return kScanRefused;
    }
    if (width * height > maxAmount) {
        MRV_LOG_FATALF("Scan pixel-size too big: %ld (%ld)", static_cast<long>(width * height),
                       static_cast<long>(maxAmount));
        return kScanRefused;
    }
    return 0;
}

OSErr VirtualScanner::finishScan(std::int32_t result) {
    if (result == kMediaNotPresent) {
        feederNoPaperMsg();
        NotifyScanCanceled();
        scanErrorCode_ = kScanFailed;
        return kScanFailed;
    }
    OSErr status = scanErrToOSErr(result);
    // An error recorded during the scan takes precedence over the job's own result.
    if (scanErrorCode_ != 0) status = scanErrorCode_;
    // Cancel is tested before error, so a cancelled scan that also left an error code sends no
    // error notice, though that code is still returned.
    if (userRequestCancel_ || status == -128) {
        MRV_LOG_DEBUGF("scan cancelled: err code == %d", status);
        NotifyScanCanceled();
    } else if (status != 0) {
        MRV_LOG_ERRORF("scan finish with error: %d", status);
        NotifyError(status);
        NotifyScanCanceled();
    } else {
        MRV_LOG_DEBUG("scan finish normally");
        sendNotification(kICANotificationTypeScannerScanDone, nullptr, nullptr);
    }
    scanProcessDone_ = true;
    return status;
}

// Both exits of a request that passed refuseBusyScan must come through here; otherwise the busy
// flag would stay set and later starts would be refused.
void VirtualScanner::endScan() {
    {
        std::lock_guard lock(lock_);
        scanBusyCommunication_ = false;
    }
    currentPageIndex_ = 0;
    // The request held the device's scan password.
    mfp::secureWipe(scanParam_.sPassword, sizeof(scanParam_.sPassword));
    pendingDataFromScanner_.clear();
    compressedDataFromScanner_.clear();
    currentPageProcessData_.clear();
}
