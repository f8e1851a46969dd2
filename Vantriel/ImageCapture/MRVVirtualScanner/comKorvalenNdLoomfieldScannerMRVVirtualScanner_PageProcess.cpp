// Page data from the scan job through the page's image-processing job: raw and VELL rows are
// cut to the image area and pushed into a job running on the global queue while its output
// goes to the host; a JPEG page is collected whole, decoded by the device JPEG decoder and
// run through its job on this thread. At the end of a page the job is drained and closed.
#include <algorithm>
#include <chrono>

#include "FWKCommunication/ScanExecute/comKorvalenNdLoomfieldScannerMRVDeviceCapacity.h"
#include "FWKImageProcess/MRVSIPJpegDecodeWrapper.h"
#include "FWKImageProcess/MRVSIPWrapper.h"
#include "Logger/Logger.h"
#include "Vantriel/ImageCapture/MRVImageFileProvider/comKorvalenNdLoomfieldScannerMRVImageFileProvider.h"
#include "Vantriel/ImageCapture/MRVTransferRows.h"
#include "Vantriel/ImageCapture/MRVVirtualScanner/comKorvalenNdLoomfieldScannerMRVVirtualScanner.h"

using VirtualScanner = comKorvalenNdLoomfieldScannerMRVVirtualScanner;
using SIPWrapper = comKorvalenNdLoomfieldScannerMRVSIPWrapper;
using JpegDecoder = comKorvalenNdLoomfieldScannerMRVSIPJpegDecodeWrapper;

namespace {

// Set when a page can't be started, fed or decoded, while the next code is for a job that ends
// with an error of its own.
constexpr OSErr kPageFailed = -9903;
constexpr OSErr kJobFailed = -9912;
// The host is asked whether it cancelled at this period while a page ends.
constexpr std::chrono::milliseconds kJobPoll{50};
// One mebibyte on top of twice the row bytes, so that a very small page still has room for its
// coded data.
constexpr std::uint64_t kJpegSlack = 0x100000;

}  // namespace

// Takes one piece of a page. The first piece must carry isPageFirstData, as that starts the job
// the later pieces are pushed into. outNeedCancel may be null; it is set to true on failure or
// cancel and otherwise left untouched.
void VirtualScanner::ReadOutputImageData_withSettings_isPageFirstData_isPageFinish_outNeedCancel(
    std::span<const std::uint8_t> data, _MRVScanParams settings, bool isPageFirstData,
    bool isPageFinish, bool* outNeedCancel) {
    if (IsdeviceScanOutputIsJpeg()) {
        ReadOutputImageDataForJpeg_withSettings_isPageFirstData_isPageFinish_outNeedCancel(
            data, settings, isPageFirstData, isPageFinish, outNeedCancel);
        return;
    }
    if (isPageFirstData) {
        // A partial row left from an earlier page would shift every row cut from this one.
        pendingDataFromScanner_.clear();
        if (!startRawPage(settings)) return failPage(outNeedCancel);
    }
    if (!userRequestCancel_) {
        if (!sipWrap_) {
            MRV_LOG_DEBUG("KEL is NULL");
            return failPage(outNeedCancel);
        }
        if (sipWrap_->hasError() != 0) {
            MRV_LOG_DEBUG("KEL init error");
            // The failed job is stopped and dropped, so a further piece of this page finds no job
            // and fails as well.
            sipWrap_->requestCancelSIP();
            sipWrap_.reset();
            return failPage(outNeedCancel);
        }
        if (!convertTransareaImageData_toImageAreaThenSendToKEL(data, sipWrap_.get())) {
            MRV_LOG_DEBUG("convertTransareaImageData error");
            return failPage(outNeedCancel);
        }
        // The host is asked about a cancel here just when sendJobDataOut returns false.
        if (!sendJobDataOut(*sipWrap_) && CheckUserRequestCancel())
            userRequestCancel_ = true;
    }
    if (!userRequestCancel_ && isPageFinish)
        finishingPageThenNotifyICA_OutNeedCancel(outNeedCancel);
    // Tested again rather than in an else, because the host may cancel while the page end is being
    // drained just above.
    if (userRequestCancel_) {
        if (outNeedCancel) *outNeedCancel = true;
        cancelPage();
    }
}

// Builds the job, tells the host that the page starts, then runs the job in the background. The
// start goes out before the job runs, so it comes ahead of any output.
bool VirtualScanner::startRawPage(_MRVScanParams settings) {
    sipWrap_ = prepareKEL_AtTheBeginOfEachPage_withSettings(settings);
    if (!sipWrap_) {
        MRV_LOG_DEBUG("KEL is NULL");
        return false;
    }
    sendDataStart();
    // No delegate here: the rows are pushed in as they arrive, whereas a JPEG job asks this object
    // for them.
    sipWrap_->setDelegateInSameThread(nullptr);
    sipWrap_->activateSIP_BackGround();
    return true;
}

// Pieces are just collected until the last one, as the decoder is given the page whole. The host
// is asked about a cancel at every accepted piece.
void VirtualScanner::
    ReadOutputImageDataForJpeg_withSettings_isPageFirstData_isPageFinish_outNeedCancel(
        std::span<const std::uint8_t> data, _MRVScanParams settings, bool isPageFirstData,
        bool isPageFinish, bool* outNeedCancel) {
    if (isPageFirstData) compressedDataFromScanner_.clear();
    // A coded page far beyond the size of its rows is not a page this scan asked for.
    const auto& info = scannerOutputImageInfor_;
    // The 64-bit factor keeps the product from wrapping in 32 bits. A page of 320 by 150 pixels at
    // 3 bytes has 144000 bytes of rows, so its limit is 288000 + 1048576 = 1336576 bytes.
    const std::uint64_t limit =
        2 * std::uint64_t{info.tran_bitmapBytesPerRow} * info.tran_bitmapPixelHeight + kJpegSlack;
    // Tested before the insert, so the buffer can't grow past the limit. A total equal to the
    // limit still passes.
    if (compressedDataFromScanner_.size() + data.size() > limit) {
        MRV_LOG_ERROR("kelJpegDecompress can not setup because JpegData invalid");
        compressedDataFromScanner_.clear();
        failPage(outNeedCancel);
        return;
    }
    compressedDataFromScanner_.insert(compressedDataFromScanner_.end(), data.begin(), data.end());
    // A cancel goes before the page end, so a cancelled page is not decoded even when its last
    // piece has come.
    if (CheckUserRequestCancel()) {
        userRequestCancel_ = true;
    } else if (isPageFinish && !finishJpegPage(settings, outNeedCancel)) {
        failPage(outNeedCancel);
    }
    if (userRequestCancel_) {
        if (outNeedCancel) *outNeedCancel = true;
        cancelPage();
    }
}

// False means no job could be run: bad data, a refused size or no job object. A cancel during the
// run, or an error the job reports at its end, still returns true, as those are recorded in
// userRequestCancel_ and scanErrorCode_.
bool VirtualScanner::finishJpegPage(_MRVScanParams settings, bool* outNeedCancel) {
    // The decoder reads the page's bytes while the job runs; the collection buffer is free
    // for the next page at once.
    const std::vector<std::uint8_t> page = std::move(compressedDataFromScanner_);
    compressedDataFromScanner_.clear();
    if (Log_SupportExportRawDeviceFile()) {
        if (const auto base = Log_GenerateRawFilePathBaseOnTime(); base && !base->empty()) {
            appendToDumpFile(rawDumpPath(*base, "_rawJpegDevice.jpeg"), page);
        }
    }
    kelJpegDecompress_ = std::make_shared<JpegDecoder>();
    // The decoder points into `page`: it goes with it on every return.
    struct DropDecoder {
        // A reference to the member, so the destructor empties kelJpegDecompress_ itself and not a
        // copy of the pointer.
        std::shared_ptr<JpegDecoder>& decoder;
        // Locals are destroyed in reverse order, so this runs while `page` still exists. Declaring
        // the guard above `page` would let the decoder outlive its bytes.
        ~DropDecoder() { decoder.reset(); }
    } dropDecoder{kelJpegDecompress_};
    auto& info = scannerOutputImageInfor_;
    std::uint32_t realWidth = 0, realHeight = 0;
    if (!kelJpegDecompress_
             ->setupWithJpegInputData_withSizeWidth_withSizeHeight_withScanResolution_outSizeWidth_outSizeHeight_withBytePerPixel(
                 &page, info.tran_bitmapPixelWidth, info.tran_bitmapPixelHeight,
                 settings.resolutionX, &realWidth, &realHeight, info.bitmapBytePerPixel)) {
        MRV_LOG_ERROR("kelJpegDecompress can not setup because JpegData invalid");
        return false;
    }
    // The size must be settled before the job is prepared, because the job takes its widths and
    // heights from the same geometry.
    if (!acceptJpegSize(realWidth, realHeight)) return false;

    sipWrap_ = prepareKEL_AtTheBeginOfEachPage_withSettings(settings);
    if (!sipWrap_) {
        MRV_LOG_DEBUG("KEL is NULL");
        return false;
    }
    sendDataStart();
    // During the run this object supplies rows through sipRequestMoreInputData and takes the
    // output in sipSendFinishData, both on this thread.
    sipWrap_->setDelegateInSameThread(this);
    sipWrap_->runSIP_InCurrentThread();
    if (!userRequestCancel_) finishingPageThenNotifyICA_OutNeedCancel(outNeedCancel);
    return true;
}

// Passes a page of the announced size as it is. A different size is refused unless the driver
// accepts differences; then the shared geometry is rewritten to the real size, before the job and
// the row cut read it.
bool VirtualScanner::acceptJpegSize(std::uint32_t realWidth, std::uint32_t realHeight) {
    auto& info = scannerOutputImageInfor_;
    if (realWidth == 0 || realHeight == 0) {
        MRV_LOG_ERROR("outRealWidth or outRealHeight is invalid");
        return false;
    }
    if (realWidth == info.tran_bitmapPixelWidth && realHeight == info.tran_bitmapPixelHeight)
        return true;
    if (!driverAcceptSizeDifferenceFromDevice_) {
        MRV_LOG_ERROR("outRealWidth or outRealHeight is invalid");
        return false;
    }
    // The cut follows the page's real rows, so the row sizes follow its real width.
    info.tran_bitmapPixelWidth = realWidth;
    info.tran_bitmapPixelHeight = realHeight;
    // With 288 real pixels instead of 320, at 3 bytes each, a row is 864 bytes and no longer 960.
    info.tran_bitmapBytesPerRow = realWidth * info.bitmapBytePerPixel;
    info.imageArea_bitmapPixelHeight = realHeight;
    const std::uint16_t widthBase = deviceCapacity_ ? deviceCapacity_->transferWidthBase() : 1;
    // The area narrows to the real width when it would reach past it: 300 becomes 288 on a page
    // 288 wide. With a width base other than 1, a page 310 wide keeps its area of 300 and the cut
    // drops the rest. Without a device capacity the base counts as 1.
    if (widthBase == 1 || info.imageArea_bitmapPixelWidth > realWidth) {
        info.imageArea_bitmapPixelWidth = realWidth;
        info.imageArea_bitmapBytesPerRow = realWidth * info.bitmapBytePerPixel;
    }
    // Unscaled output has to follow the new area. A scaled page keeps the output size that was
    // asked for.
    if (!uiScanReqInforParam_.bNeedScale) {
        uiScanReqInforParam_.width = info.imageArea_bitmapPixelWidth;
        uiScanReqInforParam_.height = info.imageArea_bitmapPixelHeight;
    }
    // The device's own size must keep within the model's limits like a requested one.
    _ScaleInformation real = uiScanReqInforParam_;
    real.width = info.imageArea_bitmapPixelWidth;
    real.height = info.imageArea_bitmapPixelHeight;
    // Both the device's size and the output size must pass, since with scaling they differ.
    return CheckScanSizeMax(real) == 0 && CheckScanSizeMax(uiScanReqInforParam_) == 0;
}

bool VirtualScanner::convertTransareaImageData_toImageAreaThenSendToKEL(
    std::span<const std::uint8_t> data, SIPWrapper* job) {
    // The data is dumped uncut, as it came in. The name is empty unless dumping was on when the
    // page was prepared.
    if (!dumpFileFromDevice_.empty() && Log_SupportExportRawDeviceFile())
        appendToDumpFile(dumpFileFromDevice_, data);
    const auto& info = scannerOutputImageInfor_;
    const std::size_t inRow = info.tran_bitmapBytesPerRow;
    const std::size_t outRow = info.imageArea_bitmapBytesPerRow;
    // The cut can shorten a row but not lengthen one, so an area row longer than the device row is
    // refused, as are empty rows.
    if (!job || inRow == 0 || outRow == 0 || outRow > inRow) {
        MRV_LOG_ERROR("Error: parameter error");
        return false;
    }
    // With nothing to cut, the bytes go straight through, even if the piece ends inside a row.
    if (inRow == outRow) {
        job->sendDataInToSIP_ofSize(data.data(), data.size());
        return true;
    }
    // Below 8 bits several pixels share a byte, and a cut by whole bytes could not follow their
    // edges. Rows of equal length have already been passed on above.
    if (info.bitmapBitsPerPixel < 8) {
        MRV_LOG_FATAL("*** INVALID color setting: B/W image, bitDepth == 1 not supported ***");
        return false;
    }
    // An unfinished row waits in pendingDataFromScanner_ for the next piece. With rows of 7 bytes
    // cut to 4, a first piece of 9 bytes gives 4 bytes out and keeps 2.
    cutWholeRows(pendingDataFromScanner_, data, inRow, outRow, cutRowsForKEL_);
    if (!cutRowsForKEL_.empty())
        job->sendDataInToSIP_ofSize(cutRowsForKEL_.data(), cutRowsForKEL_.size());
    return true;
}

// Decodes one block per call and feeds it through the same cut as raw data. False ends the
// feeding, after a cancel as well as after an error.
bool VirtualScanner::sipRequestMoreInputData() {
    if (userRequestCancel_) {
        MRV_LOG_DEBUG("sipRequestMoreInputData stop: because ICA request cancel");
        return false;
    }
    std::optional<std::vector<std::uint8_t>> block;
    if (!kelJpegDecompress_) {
        MRV_LOG_ERROR("kelJpegDecompress can not init");
    } else if (!sipWrap_) {
        MRV_LOG_ERROR("sipWrap can not init");
    } else if (block = kelJpegDecompress_->getOutputBlockData(); !block) {
        MRV_LOG_ERROR("decompressBlockData can not get");
    } else if (!convertTransareaImageData_toImageAreaThenSendToKEL(*block, sipWrap_.get())) {
        MRV_LOG_DEBUG("convertTransareaImageData error");
    } else {
        return true;
    }
    // Reached from every failing branch above. A cancel has returned earlier and so leaves the
    // error code alone.
    scanErrorCode_ = kPageFailed;
    return false;
}

bool VirtualScanner::sipSendFinishData(const std::vector<std::uint8_t>& data) {
    if (userRequestCancel_) {
        MRV_LOG_DEBUG("sipSendFinishData stop: because ICA request cancel");
        return false;
    }
    sendDataOut(data);
    return true;
}

// Ends the input, then sends output until the job is done, has failed or the host cancels. A
// finished job is released here; after a cancel that is left to the caller.
void VirtualScanner::finishingPageThenNotifyICA_OutNeedCancel(bool* outNeedCancel) {
    if (!sipWrap_) return;
    sipWrap_->informDeviceReach_STATUS_IMAGE_END();
    auto hostAsked = std::chrono::steady_clock::now();
    for (;;) {
        // Read before the state and the output are looked at, so a change that comes in between
        // ends the wait below at once instead of being missed.
        const std::uint64_t seen = sipWrap_->changeCount();
        // Asked before the output is sent. In the other order, data made between the two calls
        // could be left behind when the loop ends.
        const bool done = sipWrap_->isSIPProcessDone();
        sendJobDataOut(*sipWrap_);
        if (done) {
            // A failed job sends no page end: the host gets the error through the code and the
            // flag.
            if (sipWrap_->hasError() != 0) {
                scanErrorCode_ = kJobFailed;
                if (outNeedCancel) *outNeedCancel = true;
                if (finalScanImageFileGenerator_) {
                    finalScanImageFileGenerator_->requestCancel();
                    finalScanImageFileGenerator_.reset();
                }
                return;
            }
            if (!userRequestCancel_) sendDataEnd();
            sipWrap_->requestCancelSIP();
            sipWrap_.reset();
            if (finalScanImageFileGenerator_) {
                finalScanImageFileGenerator_->requestCancel();
                finalScanImageFileGenerator_.reset();
            }
            convertDumpFiles();
            return;
        }
        // The job is asked again at its next change, the host every kJobPoll.
        sipWrap_->waitForChangeAfter(seen, kJobPoll);
        const auto now = std::chrono::steady_clock::now();
        // The job may change far more often than the period. With changes at 20, 40 and 60 ms the
        // host is first asked at 60.
        if (now - hostAsked < kJobPoll) continue;
        hostAsked = now;
        // The job is left in place here, because both data paths call cancelPage once they see
        // userRequestCancel_.
        if (CheckUserRequestCancel()) {
            userRequestCancel_ = true;
            return;
        }
    }
}

// Stops the job and the file generator before letting go of them. The null tests let it run when
// either is already gone.
void VirtualScanner::cancelPage() {
    if (sipWrap_) {
        sipWrap_->requestCancelSIP();
        sipWrap_.reset();
    }
    if (finalScanImageFileGenerator_) {
        finalScanImageFileGenerator_->requestCancel();
        finalScanImageFileGenerator_.reset();
    }
}

// Records the failure and asks the caller to stop. The job and the file generator are dropped here
// just when the host has cancelled too.
void VirtualScanner::failPage(bool* outNeedCancel) {
    scanErrorCode_ = kPageFailed;
    if (outNeedCancel) *outNeedCancel = true;
    if (userRequestCancel_) cancelPage();
}
