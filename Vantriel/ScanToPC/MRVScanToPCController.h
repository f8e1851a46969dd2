// The scan-to-PC job controller: one per scan-button press, made on the main thread with the
// press's scan engine and virtual scanner. Its window's modal run is a nested run of the main
// loop that the controller itself ends. The settings of the job come from the device's panel
// (SetupParametersFromScanner).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "FWKCommunication/ScanExecute/MRVScanParams.h"

class comKorvalenNdLoomfieldScannerMRVScanExecute;
class comKorvalenNdLoomfieldScannerMRVVirtualScanner;

class MRVScanToPCController {
public:
    using Engine = comKorvalenNdLoomfieldScannerMRVScanExecute;
    using VirtualScanner = comKorvalenNdLoomfieldScannerMRVVirtualScanner;
    using Factory = std::function<std::unique_ptr<MRVScanToPCController>(const std::string&)>;

    // A controller for the window resource `windowNibName` from the installed factory; none
    // while no factory is installed.
    static std::unique_ptr<MRVScanToPCController> initWithWindowNibName(
        const std::string& windowNibName);
    // Installs the one factory of the process (null removes it).
    static void setFactory(Factory factory);

    virtual ~MRVScanToPCController();
    MRVScanToPCController(const MRVScanToPCController&) = delete;
    MRVScanToPCController& operator=(const MRVScanToPCController&) = delete;

    // --- window ---
    // Loads the window, which starts the job; false when there is none.
    virtual bool window() = 0;
    // The application's modal run for the window; returns once the controller has stopped or
    // aborted it.
    virtual void runModalForWindow() = 0;
    virtual void closeWindow() = 0;

    Engine* scanExecuteObject() const { return scanExecuteObject_.get(); }
    void setScanExecuteObject(std::unique_ptr<Engine> engine);
    // Not owned.
    VirtualScanner* icaVirtualScannerObject() const { return icaVirtualScannerObject_; }
    void setIcaVirtualScannerObject(VirtualScanner* scanner) { icaVirtualScannerObject_ = scanner; }

    // --- settings from the device ---
    // Reads the device's setting pages into the settings below; 0 or the failure code (the
    // settings already set keep their new values).
    std::int32_t SetupParametersFromScanner();

    std::int32_t mFileType() const { return mFileType_; }
    const std::string& mFileExt() const { return mFileExt_; }
    bool mMultiPage() const { return mMultiPage_; }
    std::int32_t mFileCompression() const { return mFileCompression_; }
    MRVSizeDouble mDocumentSize() const { return mDocumentSize_; }
    double mADFOffset() const { return mADFOffset_; }
    bool mADFPaperExist() const { return mADFPaperExist_; }
    bool mDuplexEnabled() const { return mDuplexEnabled_; }
    std::uint16_t mFlipRotation() const { return mFlipRotation_; }
    std::uint16_t mResolutionX() const { return mResolutionX_; }
    std::uint16_t mResolutionY() const { return mResolutionY_; }
    std::int32_t mContrastType() const { return mContrastType_; }
    std::int32_t mBrightness() const { return mBrightness_; }
    std::uint16_t mPixelType() const { return mPixelType_; }
    std::uint16_t mBitDepth() const { return mBitDepth_; }
    std::uint16_t mBitDepthReduction() const { return mBitDepthReduction_; }
    std::int32_t mBGRemovalType() const { return mBGRemovalType_; }
    std::int32_t mImageFilterType() const { return mImageFilterType_; }
    bool mSRGBConversion() const { return mSRGBConversion_; }
    void setMSRGBConversion(bool value) { mSRGBConversion_ = value; }
    std::uint16_t mFrameRemovalV() const { return mFrameRemovalV_; }
    std::uint16_t mFrameRemovalH() const { return mFrameRemovalH_; }
    std::uint16_t mInnerFrameRemovel() const { return mInnerFrameRemovel_; }
    // Device data: whoever builds a file or folder name from these sanitises them.
    std::uint8_t mFileNameType() const { return mFileNameType_; }
    std::uint8_t mFolderCreate() const { return mFolderCreate_; }
    const std::string& mAddingString() const { return mAddingString_; }

protected:
    MRVScanToPCController();

private:
    struct Pages;
    std::int32_t setupPaperSize(std::uint8_t sizeCode);
    std::int32_t setupFeederOffset();
    void setupImageSettings(Pages& pages);
    void logSettings(const Pages& pages) const;

    std::unique_ptr<Engine> scanExecuteObject_;
    VirtualScanner* icaVirtualScannerObject_ = nullptr;

    std::int32_t mFileType_ = 0;
    std::string mFileExt_;
    bool mMultiPage_ = false;
    std::int32_t mFileCompression_ = 0;
    MRVSizeDouble mDocumentSize_{};
    double mADFOffset_ = 0;
    bool mADFPaperExist_ = false;
    bool mDuplexEnabled_ = false;
    std::uint16_t mFlipRotation_ = 0;
    std::uint16_t mResolutionX_ = 0;
    std::uint16_t mResolutionY_ = 0;
    std::int32_t mContrastType_ = 0;
    std::int32_t mBrightness_ = 0;
    std::uint16_t mPixelType_ = 0;
    std::uint16_t mBitDepth_ = 0;
    std::uint16_t mBitDepthReduction_ = 0;
    std::int32_t mBGRemovalType_ = 0;
    std::int32_t mImageFilterType_ = 0;
    bool mSRGBConversion_ = false;
    std::uint16_t mFrameRemovalV_ = 0;
    std::uint16_t mFrameRemovalH_ = 0;
    std::uint16_t mInnerFrameRemovel_ = 0;
    std::uint8_t mFileNameType_ = 0;
    std::uint8_t mFolderCreate_ = 0;
    std::string mAddingString_;
};
