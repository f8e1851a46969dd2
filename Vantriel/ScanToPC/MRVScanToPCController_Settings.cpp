// The job's settings from the device's setting pages: file type, paper size and feeder offset,
// sides, resolution, tone, colour mode, erasing and naming.
#include <algorithm>
#include <cmath>
#include <optional>

#include "FWKCommunication/Commands/MRVScannerResultCodes.h"
#include "FWKCommunication/ScanExecute/comKorvalenNdLoomfieldScannerMRVScanExecute.h"
#include "FWKCommunication/comKorvalenNdLoomfieldScannerMRVUtility.h"
#include "Logger/Logger.h"
#include "Vantriel/ImageCapture/MRVPlistReading.h"
#include "Vantriel/ImageCapture/MRVVirtualScanner/comKorvalenNdLoomfieldScannerMRVVirtualScanner.h"
#include "Vantriel/ScanToPC/MRVScanToPCController.h"

using platform::PlistValue;

// Holds both pages of one read. The members start at zero, so a part the device does not fill
// reads as zero and not as stray memory.
struct MRVScanToPCController::Pages {
    _MRVEventScanSettingPage setting{};
    _MRVEventScanSettingExtendedPage extended{};
};

namespace {

// Also serves as millimetres in a tenth of an inch, which is how frameAmount uses it.
constexpr double kCmPerInch = 2.54;

// The type goes to the page job for single-page files, and multiPage decides whether pages are
// moved into place one by one or stay in temporary files.
struct FileFormat {
    std::int32_t type;
    const char* ext;
    bool multiPage;
};

// Codes 2 and 3, and likewise 6 and 7, share type and extension and differ only in multiPage. Code
// 0 and codes above 7 fall back to single-page PDF.
FileFormat fileFormatOf(std::uint16_t code) {
    switch (code) {
        case 1:
            return {0, "jpg", false};
        case 2:
            return {2, "tif", true};
        case 3:
            return {2, "tif", false};
        case 4:
            return {4, "pdf", true};
        case 5:
            return {6, "kvd", true};
        case 6:
            return {3, "tif", true};
        case 7:
            return {3, "tif", false};
        default:
            return {4, "pdf", false};
    }
}

// A number's integer value compared with the code, without converting an out-of-range value.
bool hasSizeCode(const PlistValue& entry, std::uint8_t code) {
    // The fraction is dropped before comparing, so 5.9 in the list matches code 5. An entry
    // without a number never matches.
    const auto n = plistNumber(entry.find("sizecode"));
    return n && std::trunc(*n) == static_cast<double>(code);
}

// The entry's size in inches: its centimetre pair, else its inch pair.
std::optional<MRVSizeDouble> paperSizeOf(const PlistValue& entry) {
    const auto wCm = plistNumber(entry.find("widthCm"));
    const auto hCm = plistNumber(entry.find("heightCm"));
    // A pair counts only when both its values are there. A centimetre width without a height falls
    // through to the inch pair. 21 by 29.7 cm comes out as about 8.27 by 11.69 inches.
    if (wCm && hCm) {
        return MRVSizeDouble{static_cast<float>(*wCm) / kCmPerInch,
                             static_cast<float>(*hCm) / kCmPerInch};
    }
    const auto wIn = plistNumber(entry.find("widthIn"));
    const auto hIn = plistNumber(entry.find("heightIn"));
    if (wIn && hIn) return MRVSizeDouble{*wIn, *hIn};
    return std::nullopt;
}

// Returns millimetres, the unit pageParameters expects. With unit 1 the amount is in tenths of an
// inch, so 5 gives 12.7 and is cut to 12. The largest input, 255, gives 647, which would not fit
// in the eight-bit input type.
std::uint16_t frameAmount(std::uint8_t amount, std::uint8_t unit) {
    return unit == 1 ? static_cast<std::uint16_t>(amount * kCmPerInch) : amount;
}

}  // namespace

// Reads the device's pages once and turns them into the job's members, stopping at the first step
// that returns a code other than zero. The paper size must come before the feeder offset, which
// needs both the size and the virtual scanner checked there. Logging comes last so that it shows
// the values as finally set.
std::int32_t MRVScanToPCController::SetupParametersFromScanner() {
    if (!scanExecuteObject_) return MRVResult::DEVICE_OFFLINE;
    Pages pages;
    bool paperExists = false;
    const std::int32_t read =
        scanExecuteObject_->getScanSettingPage_with_outExtenedSetting_with_outAdfPaperExists(
            &pages.setting, &pages.extended, &paperExists);
    // A failed read returns before any setting of the job is changed.
    if (read != 0) return read;
    // The record is zero-terminated within its 35 bytes; terminate again before any read of it.
    pages.extended.addingString[sizeof pages.extended.addingString - 1] = '\0';
    mADFPaperExist_ = paperExists;

    const FileFormat format = fileFormatOf(pages.setting.fileFormat);
    mFileType_ = format.type;
    mFileExt_ = format.ext;
    mMultiPage_ = format.multiPage;
    mFileCompression_ = pages.setting.fileCompression;

    if (const std::int32_t result = setupPaperSize(pages.setting.documentSize); result != 0)
        return result;
    if (const std::int32_t result = setupFeederOffset(); result != 0) return result;
    setupImageSettings(pages);
    logSettings(pages);
    return 0;
}

// Finds the paper by its size code in the virtual scanner's list. A missing or empty list, an
// unknown code and an entry without a usable size give the same result code, and mDocumentSize_
// then keeps its former value.
std::int32_t MRVScanToPCController::setupPaperSize(std::uint8_t sizeCode) {
    const PlistValue::Array* entries = nullptr;
    if (icaVirtualScannerObject_ && icaVirtualScannerObject_->scanToPCPaperInfor())
        entries = icaVirtualScannerObject_->scanToPCPaperInfor()->asArray();
    if (entries == nullptr || entries->empty()) return MRVResult::INVALID_FIELD_IN_PARAMETER;
    std::optional<MRVSizeDouble> size;
    for (const PlistValue& entry : *entries) {
        // An entry that is not a dictionary is passed over and does not end the search.
        if (entry.asDictionary() == nullptr || !hasSizeCode(entry, sizeCode)) continue;
        size = paperSizeOf(entry);  // the first entry of the code counts, with or without a size
        break;
    }
    // Written as "not greater than zero" so that a value that is not a number is refused along
    // with zero and negative sizes.
    if (!size || !(size->width > 0) || !(size->height > 0))
        return MRVResult::INVALID_FIELD_IN_PARAMETER;
    mDocumentSize_ = *size;
    return 0;
}

// The paper size step has made sure the virtual scanner is set.
std::int32_t MRVScanToPCController::setupFeederOffset() {
    // Cleared first, so an unsupported unit does not leave the offset of an earlier job behind.
    mADFOffset_ = 0;
    const std::int32_t unit = icaVirtualScannerObject_->deviceDefaultUnit();
    double feederWidth = icaVirtualScannerObject_->maxADFScan_Width();
    // The paper size is in inches, so a feeder width in centimetres, unit 1, is converted before
    // the two are compared. Unit 0 is used as it is.
    if (unit == 1) {
        feederWidth /= kCmPerInch;
    } else if (unit != 0) {
        MRV_LOG_ERRORF("current unit is not support: %d", unit);
        return MRVResult::EXPORT_FILE_ERROR;
    }
    // Half the spare width centres the paper in the feeder. A feeder of 21.59 cm is 8.5 inches,
    // and with paper 8.27 inches wide the offset is 0.115. Paper wider than the feeder gives a
    // negative offset.
    mADFOffset_ = (feederWidth - mDocumentSize_.width) * 0.5;
    return 0;
}

// Translates the device's codes into the values the page job uses. The pages are not const because
// the brightness is corrected in place.
void MRVScanToPCController::setupImageSettings(Pages& pages) {
    _MRVEventScanSettingPage& page = pages.setting;
    mDuplexEnabled_ = page.both;
    // Binding 1 gives 0, and other values give 1, for which pageParameters turns back sides by 180
    // degrees.
    mFlipRotation_ = page.originalBinding == 1 ? 0 : 1;
    mResolutionX_ = page.resolutionH;
    mResolutionY_ = page.resolutionV;
    mContrastType_ = page.contrast;
    // Values outside 125 to 131 move to the nearer end: 100 becomes 125 and 140 becomes 131. The
    // result is written back to the page, so logSettings prints the value in use.
    page.brightness = std::clamp<std::uint8_t>(page.brightness, 125, 131);
    mBrightness_ = page.brightness;

    const bool blackAndWhite = page.imageComposition == 0;
    // Composition 0 gives pixel type 0 and 2 gives 1. The others, unknown codes among them, give
    // 2.
    mPixelType_ = blackAndWhite ? 0 : page.imageComposition == 2 ? 1 : 2;
    mBitDepth_ = blackAndWhite ? 1 : 8;
    mBitDepthReduction_ = blackAndWhite ? 3 : 0;

    // Indexed by the device's code: 1 becomes 2, 2 becomes 3 and 3 becomes 1. The check against 4
    // keeps the index inside the table and turns larger codes into 0.
    static constexpr std::int32_t kRemoval[] = {0, 2, 3, 1};
    mBGRemovalType_ = page.backgroundRemoval < 4 ? kRemoval[page.backgroundRemoval] : 0;
    // Codes 1 to 3 move up by one to 2 to 4, and the rest become 1.
    mImageFilterType_ =
        page.edgeEmphasis >= 1 && page.edgeEmphasis <= 3 ? page.edgeEmphasis + 1 : 1;

    mFrameRemovalV_ = frameAmount(page.frameVerticalRemoval, page.frameRemovalUnit);
    mFrameRemovalH_ = frameAmount(page.frameHorizontalRemoval, page.frameRemovalUnit);
    mInnerFrameRemovel_ = frameAmount(page.innerFrameRemoval, page.innerFrameRemovalUnit);

    // A size of zero means the extended page does not count. The naming values are then reset, so
    // that none stay from an earlier job.
    if (page.extendedPageSize != 0) {
        mFileNameType_ = pages.extended.fileNameType;
        mFolderCreate_ = pages.extended.folderCreate;
        mAddingString_ =
            comKorvalenNdLoomfieldScannerMRVUtility::ToNSString2(pages.extended.addingString);
    } else {
        mFileNameType_ = 0;
        mFolderCreate_ = 0;
        mAddingString_.clear();
    }
}

// Prints mostly the device's own codes, with the derived page mode, paper size and feeder offset
// beside them, so that a wrong result can be traced to the code it came from.
void MRVScanToPCController::logSettings(const Pages& pages) const {
    const _MRVEventScanSettingPage& p = pages.setting;
    const _MRVEventScanSettingExtendedPage& e = pages.extended;
    // The long parameter widens the small integer fields to the type that %ld needs.
    auto line = [](const char* label, long value) { MRV_LOG_DEBUGF("%25s = %ld", label, value); };
    MRV_LOG_DEBUG("===== Event Scan Setting Page =====");
    MRV_LOG_DEBUG("ScanToFile::SetupParametersFromScanner()");
    // Both values are made long by hand here, since they go to %ld without passing through the
    // helper above.
    MRV_LOG_DEBUGF("             m_FileFormat = %ld (isMultiPage = %ld)", long{p.fileFormat},
                   long{mMultiPage_});
    line("m_FileCompression", p.fileCompression);
    line("m_DocumentSize", p.documentSize);
    MRV_LOG_DEBUGF("           (%lf, %lf) - in inch ", mDocumentSize_.width, mDocumentSize_.height);
    MRV_LOG_DEBUGF("              mADFOffset = %lf", mADFOffset_);
    MRV_LOG_DEBUGF("        is mADFPaperExist = %d", mADFPaperExist_ ? 1 : 0);
    line("m_Resolution.h", p.resolutionH);
    line("m_Resolution.v", p.resolutionV);
    MRV_LOG_DEBUG("\n");
    line("m_Both", p.both);
    line("m_OriginalBinding", p.originalBinding);
    line("m_Contrast", p.contrast);
    line("m_Brightness", p.brightness);
    line("m_ImageComposition", p.imageComposition);
    line("m_BackgroundRemoval", p.backgroundRemoval);
    line("m_EdgeEmphasis", p.edgeEmphasis);
    MRV_LOG_DEBUG("\n");
    line("m_FrameRemovalUnit", p.frameRemovalUnit);
    line("m_FrameVerticalRemoval", p.frameVerticalRemoval);
    line("m_FrameHorizontalRemoval", p.frameHorizontalRemoval);
    line("m_InnerFrameRemovalUnit", p.innerFrameRemovalUnit);
    line("m_InnerFrameRemoval", p.innerFrameRemoval);
    line("m_ExtendedPageSize", p.extendedPageSize);
    MRV_LOG_DEBUGF("      m_FileNameType     = %d", e.fileNameType);
    MRV_LOG_DEBUGF("      m_FolderCreate     = %d", e.folderCreate);
    // Printing with %s needs the zero byte that SetupParametersFromScanner puts at the end of the
    // string.
    MRV_LOG_DEBUGF("      m_AddingString     = [%s]", e.addingString);
}
