// File delivery of a page: the raw document file or the image file writer, and the offer of a
// finished file in the private folder as a scanned-image object.
#include <cstdio>
#include <thread>

#include "Logger/Logger.h"
#include "Vantriel/ImageCapture/MRVImageFileProvider/comKorvalenNdLoomfieldScannerMRVImageFileProvider.h"
#include "Vantriel/ImageCapture/MRVScannedImage/comKorvalenNdLoomfieldScannerMRVScannedImage.h"
#include "Vantriel/ImageCapture/MRVVirtualScanner/comKorvalenNdLoomfieldScannerMRVVirtualScanner.h"

using VirtualScanner = comKorvalenNdLoomfieldScannerMRVVirtualScanner;
using platform::PlistValue;

namespace {

// Goes into scanErrorCode_ when writing, closing or finishing the document fails; a scan whose
// document name or folder is refused returns the same value.
constexpr OSErr kPageFailed = -9903;
constexpr std::chrono::duration<double> kWriterPoll{0.05};

}  // namespace

// Picks the delivery path for the page and must run before any band is written. Only the image
// path sets finalScanImageFileGenerator_, and writeBandToDocument and finishDocumentFile tell the
// two paths apart by that pointer alone.
bool VirtualScanner::startDocumentFile(std::uint32_t width, std::uint32_t height,
                                       std::uint32_t bitsPerComponent, std::uint32_t bitsPerPixel,
                                       std::uint32_t bytesPerRow,
                                       const std::optional<ICDColorSpace>& space) {
    if (!setOutputFilePath()) {
        MRV_LOG_ERROR("the document name or extension is not usable");
        return false;
    }
    if (isDocumentUTI_ICA_RAW()) {
        // A file that cannot be opened or written fails the page instead of naming a
        // missing file in the page-done notice.
        if (!openRawFileForWriting()) return false;
        // The channel count is derived: 24 bits per pixel at 8 per component gives 3, and 1 at 1
        // gives 1. A component size of 0 yields 0 channels instead of a division by zero. The
        // header has to precede the first band, because bands are simply written after it.
        const auto header = rawImageHeader(width, height, bytesPerRow,
                                           bitsPerComponent ? bitsPerPixel / bitsPerComponent : 0,
                                           bitsPerComponent, bitsPerPixel, space);
        return writeRawFileWithBuffer_ofSize(header.data(), header.size());
    }
    const auto colours = space && space->model != ICDColorSpace::Model::Gray
                             ? platform::imageio::ColorSpace::rgb
                             : platform::imageio::ColorSpace::gray;
    finalScanImageFileGenerator_ = comKorvalenNdLoomfieldScannerMRVImageFileProvider::
        initWithImageInformation_with_documentUTI_with_scannedImageMetadata_with_width_with_height_with_bitsPerComponent_with_bitsPerPixel_with_bytesPerRow_with_space(
            documentFilePath_, documentUTI_, documentMetadata(), width, height, bitsPerComponent,
            bitsPerPixel, bytesPerRow, colours);
    if (!finalScanImageFileGenerator_) return false;
    finalScanImageFileGenerator_->activateBackGround();
    return true;
}

// The client's metadata, with the resolution the page was scanned at where it gives no
// density: without one a JPEG file is refused and a TIFF or PDF page gets the wrong size.
PlistValue VirtualScanner::documentMetadata() const {
    PlistValue metadata = scannedImageMetadata_ && scannedImageMetadata_->asDictionary()
                              ? *scannedImageMetadata_
                              : PlistValue::dictionary({});
    const auto dpi = static_cast<std::int64_t>(uiScanReqInforParam_.resolution);
    // Each key is filled in separately: a client that gives only DPIWidth 200 for a 300 dpi page
    // keeps 200 and gets DPIHeight 300.
    for (const char* key : {"DPIWidth", "DPIHeight"})
        if (!metadata.find(key)) metadata.set(key, PlistValue::integer(dpi));
    return metadata;
}

// Has no return value: a failure or cancel reaches the caller through userRequestCancel_ and
// scanErrorCode_.
void VirtualScanner::writeBandToDocument(const std::uint8_t* band, std::size_t bytes) {
    if (finalScanImageFileGenerator_) {
        // Holds the scan back while the writer's queue is full. Cancel is polled inside the wait,
        // since otherwise only the writer could end it; on cancel this band is dropped.
        while (!finalScanImageFileGenerator_->isAllowToAddToWaitingData()) {
            if (CheckUserRequestCancel()) {
                userRequestCancel_ = true;
                finalScanImageFileGenerator_->requestCancel();
                return;
            }
            std::this_thread::sleep_for(kWriterPoll);
        }
        finalScanImageFileGenerator_->sendDataInToProcess_ofSize(band, bytes);
    } else if (!writeRawFileWithBuffer_ofSize(band, bytes)) {
        MRV_LOG_ERROR("the raw document file could not be written");
        scanErrorCode_ = kPageFailed;
        // Marking the page as cancelled makes finishDocumentFile discard the file rather than
        // close a partly written one. discardRawFile then runs a second time, so it has to
        // tolerate repeated calls.
        userRequestCancel_ = true;
        discardRawFile();
    }
}

void VirtualScanner::finishDocumentFile() {
    if (!finalScanImageFileGenerator_) {
        if (userRequestCancel_) {
            discardRawFile();
        } else if (rawFile_ && !closeRawFile()) {
            scanErrorCode_ = kPageFailed;
            std::remove(documentFilePath_.c_str());
        }
        return;
    }
    while (!finalScanImageFileGenerator_->saveImageDone()) {
        if (CheckUserRequestCancel()) {
            userRequestCancel_ = true;
            break;
        }
        std::this_thread::sleep_for(kWriterPoll);
    }
    // After a cancel the writer was left before it was done, so its error state is consulted only
    // for a page that ran to the end.
    if (!userRequestCancel_ && finalScanImageFileGenerator_->hasError())
        scanErrorCode_ = kPageFailed;
    finalScanImageFileGenerator_->requestCancel();
    // The pointer must be null again before the next page, or a raw document would have its bands
    // sent to this old writer.
    finalScanImageFileGenerator_.reset();
}

void VirtualScanner::registerScannedImage(std::uint32_t width, std::uint32_t height) {
    auto image = comKorvalenNdLoomfieldScannerMRVScannedImage::
        initWithFilePath_scannerObject_imageWidth_imageHeight(documentFilePath_, this, width,
                                                              height);
    if (!image) return;
    // The record joins the list before the host hears of it, so the announced index already refers
    // to an entry. If the host refuses, the entry is taken out again and the list is as before.
    scannedImages_.push_back(std::move(image));
    // The new record's own position, so that the host reads this file and not the oldest.
    const auto index = static_cast<std::uint32_t>(scannedImages_.size() - 1);
    ICAObject object = 0;
    if (ICDScannerNewObjectInfoCreated(deviceObjectInfo_, index, &object) != 0) {
        scannedImages_.pop_back();
        return;
    }
    // The id is stored before the notification goes out, so a host that reacts by asking for this
    // object can be matched to its record.
    scannedImages_.back()->setIcaObject(object);
    PlistValue added = PlistValue::dictionary(
        {{kICANotificationICAObjectKey, PlistValue::integer(object)},
         {kICANotificationTypeKey, PlistValue::string(kICANotificationTypeObjectAdded)}});
    ICD_ScannerSendNotificationPB pb;
    pb.notificationDictionary = &added;
    ICDSendNotification(&pb);
}
