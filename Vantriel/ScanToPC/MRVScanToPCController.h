// The scan-to-PC job controller: one per scan-button press, made on the main thread with the
// press's scan engine and virtual scanner. Its window's modal run is a nested run of the main
// loop that the controller itself ends. The settings of the job come from the device's panel
// (SetupParametersFromScanner).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "FWKCommunication/ScanExecute/MRVScanParams.h"
#include "FWKCommunication/ScanExecute/ScannerUI.h"
#include "Vantriel/ImageCapture/MRVVirtualScanner/comKorvalenNdLoomfieldScannerMRVVirtualScanner.h"

class comKorvalenNdLoomfieldScannerMRVScanExecute;
class comKorvalenNdLoomfieldScannerMRVSIPWrapper;
class comKorvalenNdLoomfieldScannerMRVSIPParams;
class MRVScanToPCController : public ScannerUI {
public:
    using Engine = comKorvalenNdLoomfieldScannerMRVScanExecute;
    using VirtualScanner = comKorvalenNdLoomfieldScannerMRVVirtualScanner;
    using Factory = std::function<std::unique_ptr<MRVScanToPCController>(const std::string&)>;

    // A controller for the window resource `windowNibName` from the installed factory; none
    // while no factory is installed.
    static std::unique_ptr<MRVScanToPCController> initWithWindowNibName(
        const std::string& windowNibName);
    // Installs the one factory of the process (null removes it). While one is installed, a
    // scan-button press of a virtual scanner starts its job through startScanToPC.
    static void setFactory(Factory factory);
    // The job of a scan-button press, on the main thread: a controller for the "ScanToPC"
    // window with the press's engine and scanner; the window, whose load starts the job, runs
    // modally and is closed when the run ends.
    static void startScanToPC(std::unique_ptr<Engine> engine, VirtualScanner& scanner);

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
    // Closes the dialog; at the job end (not from the Cancel button) it shows the alert for
    // scanToPcErrorCode first.
    virtual void btnCancel(bool fromCancelButton) = 0;
    // Page progress 0..1, or -1 while the pages are merged; on the main thread.
    virtual void threadInform_Progress(double value) = 0;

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

    // --- the job ---
    // Result codes the job itself produces.
    static constexpr std::int32_t kDeviceOffline = 1003;
    static constexpr std::int32_t kOutputFolderNotFound = 1043;
    static constexpr std::int32_t kExportFileError = 1044;
    using Sleeper = std::function<void(std::chrono::duration<double>)>;
    using MoreWork = std::function<void()>;

    // The worker: settings, output folder, names, scan; the result reaches the main thread
    // through threadInform_Finish. Runs on a thread of its own (startWorker).
    void executeScanThread();
    // Starts executeScanThread on a thread of its own; the destructor waits for it.
    void startWorker();
    std::int32_t startScanning();
    bool SetupFileNameBase();
    std::string GetFile(std::int32_t number) const;
    std::string getOutputFilePath();
    // A new temporary page file, created empty with mode 0600 in the private temporary folder;
    // none when no free name could be taken.
    std::optional<std::string> getTempFilePathForWriting();
    std::uint32_t GetJPEGQuality() const;
    // On the main thread: file handling of the job end, the dialog's close, the opening.
    void threadInform_Finish(std::int32_t result);
    // Forwards the page job's progress when it moved by more than 1 per cent.
    void applyProgressFromKEL_to_UI();
    // The page job's actions from the model's "IP_Order_ScanToPC" entry (parameters set in
    // `params`); scaling first when the page is scaled and the entry lacks it.
    std::vector<std::int64_t> processOrderActions(
        std::uint32_t resolution, std::int32_t imageType, bool needScale,
        comKorvalenNdLoomfieldScannerMRVSIPParams& params);
    // Asks the worker to stop and waits for it in 0.2 s polls.
    void requestCancelScanThread();
    // Deletes every listed temporary page file that still exists.
    void deleteTemporaryFiles();

    // ScannerUI
    void showWarmUpMsg() override {}
    void doneWarmUpMsg() override {}
    bool CheckUserRequestCancel() override;
    std::uint32_t GetScanReadBandSize() override;
    bool IsdeviceScanOutputIsJpeg() override { return false; }
    void ReadOutputImageData_withSettings_isPageFirstData_isPageFinish_outNeedCancel(
        std::span<const std::uint8_t> data, _MRVScanParams settings, bool isPageFirstData,
        bool isPageFinish, bool* outNeedCancel) override;
    std::unique_ptr<Engine> GetScanExecuteObject() override;
    _MRVScanParams GetCurrentScanParams() override { return scanParam_; }

    std::int32_t scanToPcErrorCode() const { return scanToPcErrorCode_; }
    const std::string& mOutputDirPath() const { return mOutputDirPath_; }
    const std::string& mFileNameBase() const { return mFileNameBase_; }
    bool mOpenFileAfterScan() const { return mOpenFileAfterScan_; }
    const std::string& currentFilePath() const { return currentFilePath_; }
    const std::vector<std::string>& saveTempFileList() const { return saveTempFileList_; }
    const std::vector<std::string>& finalSaveFileList() const { return finalSaveFileList_; }
    const _MRVScanParams& scanParam() const { return scanParam_; }
    // The parameters of the last page begun.
    const std::shared_ptr<comKorvalenNdLoomfieldScannerMRVSIPParams>& imageInformationForKEL()
        const {
        return imageInformationForKEL_;
    }
    bool userRequestCancel();
    bool mProcessIsBusy();

    // For tests: the settings a job would read from the device, the 1 s pause between name
    // bases and the 0.05 s poll of a page job.
    struct TestSettings {
        std::int32_t fileType = 0;
        std::string fileExt = "jpg";
        bool multiPage = false;
        std::uint16_t resolution = 300;
        std::int32_t compression = 0;
        std::uint8_t fileNameType = 0;
        std::string addingString;
        std::int32_t brightness = 128, contrast = 0;
        std::uint16_t frameH = 0, frameV = 0, inner = 0;
    };
    void setSettingsForTesting(const TestSettings& settings);
    void setOutputDirForTesting(std::string path) { mOutputDirPath_ = std::move(path); }
    void setSleeperForTesting(Sleeper sleeper) { sleeper_ = std::move(sleeper); }

protected:
    MRVScanToPCController();
    // Clears the job state for a new window (its load).
    void resetJobState();
    // Marks the worker busy before it is started.
    void setProcessBusy(bool busy);
    void setUserRequestCancel(bool cancel);
    // Work for the main thread that is dropped when the controller has gone.
    MoreWork onMainThreadWhileAlive(std::function<void(MRVScanToPCController&)> work);
    // Held weakly by callbacks that must reach the controller only while it stands.
    std::weak_ptr<MRVScanToPCController*> aliveToken() const { return alive_; }
    // Drops that work and ends those callbacks; a derived class calls it first in its
    // destructor.
    void dropPendingWork() { alive_.reset(); }

private:
    struct Pages;
    struct PageFiles;
    std::int32_t readOutputSettings();
    std::int32_t buildScanRequest();
    std::int32_t buildScanArea(__RectDouble& area, MRVSizeDouble& maxSize);
    std::int32_t computeScanGeometry();
    bool modelKnown() const;
    std::int32_t mergePages();
    std::int32_t runScan();
    void endScanning();
    bool startPage(const _MRVScanParams& settings);
    std::shared_ptr<comKorvalenNdLoomfieldScannerMRVSIPParams> pageParameters(
        const _MRVScanParams& settings);
    void pushRows(std::span<const std::uint8_t> data);
    bool finishPage(bool* outNeedCancel);
    bool moveIntoPlace(const std::string& temporary, const std::string& final);
    void dropPageJob();
    void sleep(std::chrono::duration<double> time) const;
    std::string sanitizedNamePart(const std::string& text) const;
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

    // Job state (worker while it runs, main thread after).
    std::mutex lock_;  // userRequestCancel_ and mProcessIsBusy_
    bool userRequestCancel_ = false;
    bool mProcessIsBusy_ = false;
    _MRVScanParams scanParam_{};
    _MRVOutputImageInfor scannerOutputImageInfor_{};
    _ScaleInformation uiScanReqInforParam_{};
    std::shared_ptr<comKorvalenNdLoomfieldScannerMRVSIPParams> imageInformationForKEL_;
    std::shared_ptr<comKorvalenNdLoomfieldScannerMRVSIPWrapper> sipWrap_;
    std::vector<std::uint8_t> pendingDataFromScanner_;
    std::int32_t currentPageIndex_ = 0;
    std::int32_t mCurrentFileIndex_ = 0;
    std::string dumpFileFromDevice_;
    bool scanProcessDone_ = false;
    std::int32_t scanToPcErrorCode_ = 0;
    std::string mOutputDirPath_;
    std::string mOutputDirPathForTempFile_;
    std::string mFileNameBase_;
    bool mOpenFileAfterScan_ = false;
    std::string currentFilePath_;
    std::string currentFilePathTemp_;
    std::vector<std::string> saveTempFileList_;
    std::vector<std::string> finalSaveFileList_;
    double currentProgressValue_ = 0;
    Sleeper sleeper_;
    std::unique_ptr<std::thread> worker_;
    // Main-thread work holds a weak reference; the controller ends on the main thread.
    std::shared_ptr<MRVScanToPCController*> alive_;
};
