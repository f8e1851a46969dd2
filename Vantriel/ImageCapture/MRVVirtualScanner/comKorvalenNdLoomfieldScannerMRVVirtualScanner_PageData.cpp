// Page data from the scan job: device rows cut from the transfer area to the image area and
// delivered to the host as scan-progress bands, one notification per band, each reply of
// which may cancel; the page-done notification at the end of a page.
#include <algorithm>

#include "Logger/Logger.h"
#include "Vantriel/ImageCapture/MRVVirtualScanner/comKorvalenNdLoomfieldScannerMRVVirtualScanner.h"
#include "platform/icahost/BandInfo.h"

using VirtualScanner = comKorvalenNdLoomfieldScannerMRVVirtualScanner;
using platform::PlistValue;

namespace {

constexpr OSErr kPageFailed = -9903;

std::uint32_t pixelDataType(ICDColorSpace::Model model) {
    switch (model) {
        case ICDColorSpace::Model::Gray:
            return 1;
        case ICDColorSpace::Model::CMYK:
            return 5;
        default:
            return 2;
    }
}

}  // namespace

void VirtualScanner::ReadOutputImageData_withSettings_isPageFirstData_isPageFinish_outNeedCancel(
    std::span<const std::uint8_t> data, _MRVScanParams, bool isPageFirstData, bool isPageFinish,
    bool* outNeedCancel) {
    if (isPageFirstData) {
        ++currentPageIndex_;
        pendingDataFromScanner_.clear();
        currentPageProcessData_.clear();
        currentPageProcessRow_ = 0;
    }
    if (IsdeviceScanOutputIsJpeg()) {
        // Whole JPEG pages need the device JPEG decoder, which this road does not run yet.
        MRV_LOG_ERROR("JPEG page data cannot be processed");
        scanErrorCode_ = kPageFailed;
        userRequestCancel_ = true;
    } else if (!userRequestCancel_) {
        const std::size_t inRow = scannerOutputImageInfor_.tran_bitmapBytesPerRow;
        const std::size_t outRow = scannerOutputImageInfor_.imageArea_bitmapBytesPerRow;
        if (inRow == 0 || outRow == 0 || outRow > inRow) {
            scanErrorCode_ = kPageFailed;
            userRequestCancel_ = true;
        } else {
            // Whole transfer rows are cut; a part row waits for the next call.
            pendingDataFromScanner_.insert(pendingDataFromScanner_.end(), data.begin(), data.end());
            const std::size_t rows = pendingDataFromScanner_.size() / inRow;
            std::vector<std::uint8_t> cropped(rows * outRow);
            for (std::size_t r = 0; r < rows; ++r)
                std::copy_n(pendingDataFromScanner_.begin() + r * inRow, outRow,
                            cropped.begin() + r * outRow);
            pendingDataFromScanner_.erase(pendingDataFromScanner_.begin(),
                                          pendingDataFromScanner_.begin() + rows * inRow);
            deliverRows(cropped, isPageFinish);
        }
    }
    if (outNeedCancel) *outNeedCancel = userRequestCancel_;
}

void VirtualScanner::deliverRows(std::span<const std::uint8_t> rows, bool isPageFinish) {
    if (!deviceObjectInfo_) {
        MRV_LOG_ERROR("Error: invalid param");
        scanErrorCode_ = kPageFailed;
        userRequestCancel_ = true;
        return;
    }
    std::uint32_t bitsPerComponent = 0, bitsPerPixel = 0;
    const auto space = newColorspaceForCurrentFunctionalUnitSettings_andBitsPerPixel(
        &bitsPerComponent, &bitsPerPixel);
    const std::uint32_t width = scannerOutputImageInfor_.imageArea_bitmapPixelWidth;
    const std::uint32_t height = scannerOutputImageInfor_.imageArea_bitmapPixelHeight;
    const std::size_t rowSize = scannerOutputImageInfor_.imageArea_bitmapBytesPerRow;
    const std::size_t bandSize = std::max(rowSize, maxProgressBandSize_ / rowSize * rowSize);
    currentPageProcessData_.insert(currentPageProcessData_.end(), rows.begin(), rows.end());

    std::size_t taken = 0;
    while (!userRequestCancel_) {
        const std::size_t left = currentPageProcessData_.size() - taken;
        if (left < bandSize && !(isPageFinish && left >= rowSize)) break;
        const std::size_t bytes = std::min(bandSize, left / rowSize * rowSize);
        const auto bandRows = static_cast<std::uint32_t>(bytes / rowSize);
        const std::uint8_t* band = currentPageProcessData_.data() + taken;
        PlistValue dict = PlistValue::dictionary(
            {{kICANotificationICAObjectKey, PlistValue::integer(deviceObjectInfo_->icaObject)},
             {kICANotificationTypeKey,
              PlistValue::string(kICANotificationTypeScanProgressStatus)}});
        if (sendProgressNotificationsWithOverviewData_) {
            ICDAddImageInfoToNotificationDictionary(
                dict, width, height, static_cast<std::uint32_t>(rowSize), currentPageProcessRow_,
                bandRows, static_cast<std::uint32_t>(bytes), band);
        } else if (sendProgressNotificationsWithScanData_ && space && bitsPerComponent > 0) {
            ICDBandInfo info;
            info.width = width;
            info.height = height;
            info.bitsPerPixel = bitsPerPixel;
            info.bitsPerComponent = bitsPerComponent;
            info.components = bitsPerPixel / bitsPerComponent;
            info.pixelType = pixelDataType(space->model);
            info.bytesPerRow = static_cast<std::uint32_t>(rowSize);
            info.startRow = currentPageProcessRow_;
            info.rows = bandRows;
            info.dataSize = static_cast<std::uint32_t>(bytes);
            info.data = band;
            addBandInfoThroughHostFramework(dict, info);
        }
        ICD_ScannerSendNotificationPB pb;
        pb.notificationDictionary = &dict;
        if (ICDSendNotificationAndWaitForReply(&pb) == 0 && !userRequestCancel_ &&
            pb.replyCode == -128) {
            MRV_LOG_DEBUG("ICA request cancel");
            userRequestCancel_ = true;
        }
        currentPageProcessRow_ += bandRows;
        taken += bytes;
    }
    currentPageProcessData_.erase(currentPageProcessData_.begin(),
                                  currentPageProcessData_.begin() + taken);
    if (isPageFinish && !userRequestCancel_)
        sendNotification(kICANotificationTypeScannerPageDone, nullptr, nullptr);
}
