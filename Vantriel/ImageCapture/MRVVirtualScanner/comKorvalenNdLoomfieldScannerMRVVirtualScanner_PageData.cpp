// Processed rows of a page delivered to the host, one scan-progress notification per band (each
// reply may cancel), as band or overview data or into the document file; the page-done
// notification and the new scanned-image object at the end of a page.
#include <algorithm>

#include "FWKImageProcess/MRVSIPWrapper.h"
#include "Logger/Logger.h"
#include "Vantriel/ImageCapture/MRVImageFileProvider/comKorvalenNdLoomfieldScannerMRVImageFileProvider.h"
#include "Vantriel/ImageCapture/MRVVirtualScanner/comKorvalenNdLoomfieldScannerMRVVirtualScanner.h"
#include "platform/icahost/BandInfo.h"

using VirtualScanner = comKorvalenNdLoomfieldScannerMRVVirtualScanner;
using platform::PlistValue;

namespace {

// Stored in scanErrorCode_ when a page has no usable layout or its document file cannot be
// started.
constexpr OSErr kPageFailed = -9903;

std::uint32_t pixelDataType(ICDColorSpace::Model model) {
    switch (model) {
        case ICDColorSpace::Model::Gray:
            return 1;
        case ICDColorSpace::Model::CMYK:
            return 5;
        // RGB and every other model not named above share this value.
        default:
            return 2;
    }
}

// Rows of 8-bit gray samples to 1 bit per pixel in place, first pixel in the high bit; a
// sample above the threshold sets its bit.
void packBlackAndWhite(std::uint8_t* rows, std::size_t rowCount, std::size_t width,
                       std::int32_t threshold) {
    // Rounded up to whole bytes: 10 pixels need 2 bytes.
    const std::size_t packedRow = (width + 7) / 8;
    // Packing in place works because the write position never passes the read position, and the
    // eight samples of a byte are read before that byte is stored. Rows must therefore go first to
    // last.
    for (std::size_t r = 0; r < rowCount; ++r) {
        const std::uint8_t* in = rows + r * width;
        std::uint8_t* out = rows + r * packedRow;
        for (std::size_t byte = 0; byte < packedRow; ++byte) {
            std::uint8_t bits = 0;
            // The last byte may be partly filled: at width 10 it covers pixels 8 and 9 and its low
            // six bits stay 0.
            const std::size_t end = std::min(width, byte * 8 + 8);
            for (std::size_t x = byte * 8; x < end; ++x)
                if (in[x] > threshold) bits |= static_cast<std::uint8_t>(0x80u >> (x % 8));
            out[byte] = bits;
        }
    }
}

}  // namespace

// Has to come before the page's rows, since it empties the row buffer, resets the row counter and
// opens the document file in file mode.
void VirtualScanner::sendDataStart() {
    SendDataToICA_withSettings_isPageFirstData_isPageFinish_outNeedCancel({}, scanParam_, true,
                                                                          false, nullptr);
}

// No cancel result is passed back here; a cancel shows in userRequestCancel_.
void VirtualScanner::sendDataOut(std::span<const std::uint8_t> rows) {
    SendDataToICA_withSettings_isPageFirstData_isPageFinish_outNeedCancel(rows, scanParam_, false,
                                                                          false, nullptr);
}

bool VirtualScanner::sendJobDataOut(comKorvalenNdLoomfieldScannerMRVSIPWrapper& job) {
    // The job appends straight to the page buffer, so the empty span that follows only sends out
    // the bands that are now complete.
    if (!job.appendDataOutFromSIP(currentPageProcessData_)) return false;
    sendDataOut({});
    return true;
}

// Sends the rows still waiting for a full band, then closes the page.
void VirtualScanner::sendDataEnd() {
    SendDataToICA_withSettings_isPageFirstData_isPageFinish_outNeedCancel({}, scanParam_, false,
                                                                          true, nullptr);
}

// Worked out afresh on each delivery call, so the settings it reads must not change within a page.
// A false result protects the caller, which divides by rowSize.
bool VirtualScanner::pageLayout(PageLayout& page) {
    page.space = newColorspaceForCurrentFunctionalUnitSettings_andBitsPerPixel(
        &page.bitsPerComponent, &page.bitsPerPixel);
    page.width = uiScanReqInforParam_.width;
    page.height = uiScanReqInforParam_.height;
    if (bNeedSwapPageSizeForRotate_) std::swap(page.width, page.height);
    page.components = page.bitsPerComponent ? page.bitsPerPixel / page.bitsPerComponent : 0;
    // Size of a buffered row, before any packing: 300 pixels of 3 components at 8 bits take 900
    // bytes. Fewer than 8 bits per component gives 0, which is refused below.
    page.rowSize = std::size_t{page.bitsPerComponent / 8} * page.components * page.width;
    page.blackAndWhite = bitDepth() == 1;
    // Black and white is buffered as one gray byte per pixel and packed only on delivery: 300
    // bytes become 38.
    page.outRow =
        static_cast<std::uint32_t>(page.blackAndWhite ? (page.rowSize + 7) / 8 : page.rowSize);
    page.outComponentBits = page.blackAndWhite ? 1 : page.bitsPerComponent;
    page.outPixelBits = page.blackAndWhite ? 1 : page.bitsPerPixel;
    // Overview data takes precedence over file mode when both are set.
    page.fileMode =
        sendProgressNotificationsWithoutData_ && !sendProgressNotificationsWithOverviewData_;
    return page.rowSize != 0;
}

void VirtualScanner::SendDataToICA_withSettings_isPageFirstData_isPageFinish_outNeedCancel(
    std::span<const std::uint8_t> rows, _MRVScanParams, bool isPageFirstData, bool isPageFinish,
    bool* outNeedCancel) {
    PageLayout page;
    // This exit skips the rest of the delivery, including the page-done notice, even on the last
    // call of a page.
    if (!deviceObjectInfo_ || !pageLayout(page)) {
        MRV_LOG_ERROR(deviceObjectInfo_ ? "Error: parameter error" : "Error: invalid param");
        scanErrorCode_ = kPageFailed;
        userRequestCancel_ = true;
        if (outNeedCancel) *outNeedCancel = true;
        return;
    }
    if (isPageFirstData) {
        currentPageProcessData_.clear();
        currentPageProcessRow_ = 0;
        finalScanImageFileGenerator_.reset();
        // On failure the cancel flag keeps the band loop below from running, but the cleanup after
        // it still takes place.
        if (page.fileMode && !startDocumentFile(page.width, page.height, page.outComponentBits,
                                                page.outPixelBits, page.outRow, page.space)) {
            scanErrorCode_ = kPageFailed;
            userRequestCancel_ = true;
        }
    }
    currentPageProcessData_.insert(currentPageProcessData_.end(), rows.begin(), rows.end());

    const std::size_t rowSize = page.rowSize;
    // Largest whole number of rows within the limit, but at least one: with 1000-byte rows a limit
    // of 2500 gives 2000, and a limit of 500 gives 1000.
    const std::size_t bandSize = std::max(rowSize, maxProgressBandSize_ / rowSize * rowSize);
    std::size_t taken = 0;
    while (!userRequestCancel_) {
        const std::size_t left = currentPageProcessData_.size() - taken;
        // Within a page only full bands go out; at its end any whole rows do. With 25-row bands
        // and 60 rows buffered, two bands are sent and 10 rows wait. An incomplete row is not
        // sent.
        if (left < bandSize && !(isPageFinish && left >= rowSize)) break;
        const std::size_t rowsBytes = std::min(bandSize, left / rowSize * rowSize);
        const auto bandRows = static_cast<std::uint32_t>(rowsBytes / rowSize);
        sendBand(page, currentPageProcessData_.data() + taken, bandRows);
        currentPageProcessRow_ += bandRows;
        taken += rowsBytes;
    }
    // Erased once after the loop so the remainder moves only once. Sent bytes must go, as black
    // and white bands were overwritten by packing.
    currentPageProcessData_.erase(currentPageProcessData_.begin(),
                                  currentPageProcessData_.begin() + taken);
    if (userRequestCancel_ && finalScanImageFileGenerator_) {
        finalScanImageFileGenerator_->requestCancel();
        finalScanImageFileGenerator_.reset();
    }
    // Must precede endPageDelivery: the discard works only while the raw file is still open.
    if (userRequestCancel_) discardRawFile();
    // A cancelled page is ended too, so the host still gets its page-done notice.
    if (isPageFinish) endPageDelivery(page);
    if (outNeedCancel) *outNeedCancel = userRequestCancel_;
}

void VirtualScanner::sendBand(const PageLayout& page, std::uint8_t* band, std::uint32_t bandRows) {
    // rowSize serves as the pixel count, one byte per pixel. The packed rows end up together at
    // the front of the band: 25 rows of 300 pixels shrink from 7500 to 950 bytes.
    if (page.blackAndWhite) packBlackAndWhite(band, bandRows, page.rowSize, bwThreshold_);
    const auto bytes = static_cast<std::uint32_t>(std::size_t{bandRows} * page.outRow);
    if (!dumpFileToICAFinal_.empty()) appendToDumpFile(dumpFileToICAFinal_, {band, bytes});

    PlistValue dict = PlistValue::dictionary(
        {{kICANotificationICAObjectKey, PlistValue::integer(deviceObjectInfo_->icaObject)},
         {kICANotificationTypeKey, PlistValue::string(kICANotificationTypeScanProgressStatus)}});
    // At most one form of band description is added. If none applies the notice still goes out,
    // because its reply can cancel the scan.
    if (sendProgressNotificationsWithOverviewData_) {
        ICDAddImageInfoToNotificationDictionary(dict, page.width, page.height, page.outRow,
                                                currentPageProcessRow_, bandRows, bytes, band);
    } else if (sendProgressNotificationsWithScanData_ && page.space && page.bitsPerComponent > 0) {
        ICDBandInfo info;
        info.width = page.width;
        info.height = page.height;
        info.bitsPerPixel = page.outPixelBits;
        info.bitsPerComponent = page.outComponentBits;
        info.components = page.components;
        info.pixelType = pixelDataType(page.space->model);
        info.bytesPerRow = page.outRow;
        // The caller advances the counter after this call, so it still holds the band's first row:
        // 0, 25, 50 for 25-row bands.
        info.startRow = currentPageProcessRow_;
        info.rows = bandRows;
        info.dataSize = bytes;
        info.data = band;
        addBandInfoThroughHostFramework(dict, info);
    } else if (page.fileMode) {
        // The host gets only the position and size of the band, with no data pointer; the rows
        // themselves go into the document.
        ICDAddImageInfoToNotificationDictionary(dict, page.width, page.height, page.outRow,
                                                currentPageProcessRow_, bandRows, 0, nullptr);
        writeBandToDocument(band, bytes);
    }
    ICD_ScannerSendNotificationPB pb;
    pb.notificationDictionary = &dict;
    // Waiting keeps the band and dictionary in place until the host has answered. A failed send is
    // not taken as a cancel, and a cancel already set stays set.
    if (ICDSendNotificationAndWaitForReply(&pb) == 0 && !userRequestCancel_ &&
        pb.replyCode == -128) {
        MRV_LOG_DEBUG("ICA request cancel");
        userRequestCancel_ = true;
    }
}

void VirtualScanner::endPageDelivery(const PageLayout& page) {
    // The document is finished before the notice below announces its path.
    if (page.fileMode) finishDocumentFile();
    PlistValue done = PlistValue::dictionary(
        {{kICANotificationICAObjectKey, PlistValue::integer(deviceObjectInfo_->icaObject)},
         {kICANotificationTypeKey, PlistValue::string(kICANotificationTypeScannerPageDone)}});
    if (page.fileMode)
        done.set(kICANotificationScannerDocumentNameKey, PlistValue::string(documentFilePath_));
    ICD_ScannerSendNotificationPB pb;
    pb.notificationDictionary = &done;
    ICDSendNotification(&pb);
    // Only uncancelled pages that went to the private folder become scanned-image objects; files
    // in a folder the client named do not.
    if (!userRequestCancel_ && page.fileMode && documentFolderPath_.empty())
        registerScannedImage(page.width, page.height);
}
