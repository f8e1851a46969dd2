// The module's object for one open device: identity and connection, the model's properties
// from the module's property lists, the functional units with their capability records and the
// parameters of the next scan. Created by an open callback, owned by the device table.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "FWKCommunication/ScanExecute/MRVScanParams.h"
#include "FWKCommunication/ScanExecute/ScannerUI.h"
#include "FWKImageProcess/MRVSIPDelegates.h"
#include "platform/icahost/ICAHost.h"
#include "platform/plist/PlistValue.h"

class comKorvalenNdLoomfieldScannerMRVScanExecute;
class comKorvalenNdLoomfieldScannerMRVScannedImage;
class comKorvalenNdLoomfieldScannerMRVImageFileProvider;
class comKorvalenNdLoomfieldScannerMRVDeviceCapacity;
class comKorvalenNdLoomfieldScannerMRVSIPWrapper;
class comKorvalenNdLoomfieldScannerMRVSIPJpegDecodeWrapper;
namespace platform::notification {
class NotificationCenter;
}

// The press of the scan button, posted by a scanner's watch loop ('scan' is the button type).
inline constexpr const char* kScanButtonPressedNotification =
    "com.korvalen.nd.loomfield.notification.scanButtonPressedZU";
inline constexpr std::uint32_t kScanButtonType = 0x7363616E;

// The Darwin-notification callback of the watch; the observer token is the scanner. Forwards a
// press to the scanner's buttonPressed on the main thread without waiting.
void virtualButtonCallback(platform::notification::NotificationCenter* center, void* observer,
                           const std::string& name, const void* object, const void* userInfo);

// What the client asked for, in pixels at the requested resolution.
struct _ScaleInformation {
    std::uint8_t bNeedScale;
    std::uint32_t resolution;
    std::uint32_t originX;
    std::uint32_t originY;
    std::uint32_t width;
    std::uint32_t height;
};

class comKorvalenNdLoomfieldScannerMRVVirtualScanner : public ScannerUI,
                                                       public MRVSIPDelegateSource {
public:
    using Dictionary = platform::PlistValue;
    // Waits on the calling thread; replaced in tests.
    using Sleeper = std::function<void(std::chrono::duration<double>)>;
    // Runs the scan-to-PC job of a scan-button press on the main thread with the press's scan
    // engine and this scanner; returns once the job's window has closed.
    using ScanToPCStart =
        std::function<void(std::unique_ptr<comKorvalenNdLoomfieldScannerMRVScanExecute> engine,
                           comKorvalenNdLoomfieldScannerMRVVirtualScanner& scanner)>;

    // None when the model name is empty or a property list is missing.
    static std::unique_ptr<comKorvalenNdLoomfieldScannerMRVVirtualScanner>
    initUSB_WithLocationID_withModelName(std::uint32_t locationID, const std::string& modelName);
    static std::unique_ptr<comKorvalenNdLoomfieldScannerMRVVirtualScanner>
    initNetwork_WithParameters_withModelName(const Dictionary& params,
                                             const std::string& modelName);
    // A FireWire scanner: identifier only, no model.
    static std::unique_ptr<comKorvalenNdLoomfieldScannerMRVVirtualScanner>
    initWithGUID_andIORegPath(std::uint64_t guid, const std::string& ioRegPath);
    ~comKorvalenNdLoomfieldScannerMRVVirtualScanner() override;
    comKorvalenNdLoomfieldScannerMRVVirtualScanner(
        const comKorvalenNdLoomfieldScannerMRVVirtualScanner&) = delete;
    comKorvalenNdLoomfieldScannerMRVVirtualScanner& operator=(
        const comKorvalenNdLoomfieldScannerMRVVirtualScanner&) = delete;

    // --- identity and connection ---
    const std::string& modelName() const { return modelName_; }
    const std::string& displayName() const { return displayName_; }
    void setDisplayName(std::string value) { displayName_ = std::move(value); }
    std::uint32_t usbLocationID() const { return usbLocationID_; }
    std::uint64_t firewireGuid() const { return firewireGuid_; }
    const std::optional<Dictionary>& networkParams() const { return networkParams_; }
    const std::string& networkIPAddress() const { return networkIPAddress_; }
    ScannerObjectInfo* deviceObjectInfo() const { return deviceObjectInfo_; }
    void setDeviceObjectInfo(ScannerObjectInfo* info) { deviceObjectInfo_ = info; }
    bool scannerSessionOpened() const { return scannerSessionOpened_; }
    std::string name() const;

    // --- model properties ---
    void readProperties();
    bool overwriteFunctionalUnitsInformation(const Dictionary* units);
    std::uint32_t getNativeDpiWithRequestDpi_scanMode(std::uint32_t requestDpi,
                                                      std::uint32_t scanMode) const;
    std::optional<ICDColorSpace> newColorspaceForCurrentFunctionalUnitSettings_andBitsPerPixel(
        std::uint32_t* bitsPerComponent, std::uint32_t* bitsPerPixel) const;
    void addPropertiesToDictionary(Dictionary& dict) const;
    OSErr openSessionWithParams(const ICD_ScannerOpenSessionPB* pb);
    OSErr closeSessionWithParams(const ICD_ScannerCloseSessionPB* pb);
    std::unique_ptr<comKorvalenNdLoomfieldScannerMRVScanExecute> GetScanExecuteObject() override;
    bool getDeviceInformation_ForScanningProcess(
        comKorvalenNdLoomfieldScannerMRVScanExecute* scanExecuteObject);
    std::uint32_t numberOfScannedImages() const {
        return static_cast<std::uint32_t>(scannedImages_.size());
    }
    bool isDocumentUTI_ICA_RAW() const { return documentUTI_ == kICUTTypeRaw; }
    // Scan-button watch of a USB scanner whose model supports scan-to-PC. Stopping ends a wait
    // on the device under way and returns once the loop has ended.
    void startReceivingButtonPressesFromDevice();
    void stopReceivingButtonPressesFromDevice();
    void thread_ScanToPC_Run();
    // A press on the main thread: starts the scan-to-PC job when it is this scanner's own press
    // and the device is not busy.
    void buttonPressed(std::optional<std::uint32_t> button);
    // Installs the one scan-to-PC start of the process, for every scanner (null removes it);
    // without one a press starts no job.
    static void setScanToPCStart(ScanToPCStart start);
    // Does nothing: button presses reach the host through the watch.
    void acquireButtonPress() {}
    bool bThread_ScanToPC_Running();
    bool bThread_ScanToPC_ReqScan();
    bool bScanToPCNotificationObserveIsActive() const {
        return bScanToPCNotificationObserveIsActive_;
    }
    // The watch's pause while busy or a press is pending, and after every wait on the device.
    void setScanButtonPausesForTesting(std::chrono::milliseconds busyPoll,
                                       std::chrono::milliseconds afterWait);

    const std::optional<Dictionary>& scannerProperties() const { return scannerProperties_; }
    const std::optional<std::string>& deviceInfoPath() const { return deviceInfoPath_; }
    std::uint32_t devicePreviewDPI() const { return devicePreviewDPI_; }
    bool bSupportPCScanPassword() const { return bSupportPCScanPassword_; }
    bool bSupportBackSideDirection() const { return bSupportBackSideDirection_; }
    bool bSupportScanToPC() const { return bSupportScanToPC_; }
    std::uint32_t scanReadBandSize() const { return scanReadBandSize_; }
    bool driverAcceptSizeDifferenceFromDevice() const {
        return driverAcceptSizeDifferenceFromDevice_;
    }
    bool supportDeviceSupportImageType() const { return supportDeviceSupportImageType_; }
    bool deviceReadSetupInforError() const { return deviceReadSetupInforError_; }
    const std::optional<Dictionary>& scanToPCPaperInfor() const { return scanToPCPaperInfor_; }
    const comKorvalenNdLoomfieldScannerMRVDeviceCapacity* deviceCapacity() const {
        return deviceCapacity_.get();
    }
    double maxPlatenScan_Width() const { return maxPlatenScan_Width_; }
    double maxPlatenScan_Height() const { return maxPlatenScan_Height_; }
    double maxADFScan_Width() const { return maxADFScan_Width_; }
    double maxADFScan_Height() const { return maxADFScan_Height_; }
    std::int32_t deviceDefaultUnit() const { return deviceDefaultUnit_; }
    const Dictionary& functionalUnitSettings() const { return functionalUnitSettings_; }
    const std::string& selectedFunctionalUnitTypeString() const {
        return selectedFunctionalUnitTypeString_;
    }
    std::uint32_t lastButtonPressed() const { return lastButtonPressed_; }
    // Records the button and tells the host.
    void setLastButtonPressed(std::uint32_t value);

    // --- scan password ---
    // This device's scan password from the keychain, or the buffer left empty; copies at most
    // bufferLen bytes and adds no terminator.
    void GetPassword_withBufferLen(char* buffer, std::uint32_t bufferLen) const;
    // The keychain service naming this device: its Bonjour service name or its USB identity.
    std::string keychainServiceName() const;

    // --- scan parameters ---
    static std::optional<Dictionary> getValueForKey_withDictionary(const std::string& key,
                                                                   const Dictionary* unit);
    std::optional<Dictionary> getValueForKey(const std::string& key) const;
    std::uint32_t bitDepth() const;
    std::uint32_t pixelType() const;
    double xResolution() const;
    double yResolution() const;
    double xNativeResolution() const;
    double yNativeResolution() const;
    double physicalWidth() const;
    double physicalHeight() const;
    void setValueForKey_fromDictionary(const std::string& key, const Dictionary* incoming);
    std::optional<Dictionary> getValueForVendorFeature(const std::string& feature) const;
    void setValuesForVendorFeaturesFromDictionary(const Dictionary* incoming);
    void updateScanParamsUsingValuesInDictionary(const Dictionary* area);
    OSErr getSelectedFunctionalUnitParams(ICD_ScannerGetParametersPB* pb);
    OSErr setSelectedFunctionalUnitParams(ICD_ScannerSetParametersPB* pb);
    static std::int32_t convertThreshold(double threshold);
    static OSErr scanErrToOSErr(std::int32_t scanError);
    void setSleeperForTesting(Sleeper sleeper) { sleeper_ = std::move(sleeper); }

    // --- scan request ---
    // Runs a whole scan on the calling thread with the stored parameters (the block is not
    // read); 0 after a normal or user-cancelled scan, else the host status.
    OSErr startScanningWithParams(const ICD_ScannerStartPB* pb);
    // 0 when the size is within the model's "LimitSizeDefine", else -36.
    OSErr CheckScanSizeMax(_ScaleInformation info) const;
    const _ScaleInformation& uiScanReqInforParam() const { return uiScanReqInforParam_; }
    const _MRVOutputImageInfor& scannerOutputImageInfor() const { return scannerOutputImageInfor_; }
    bool scanBusyCommunication();

    // --- notices and cancel ---
    void showWarmUpMsg() override;
    void doneWarmUpMsg() override;
    void NotifyError(OSErr error);
    void NotifyScanCanceled();
    void feederNoPaperMsg();
    bool CheckUserRequestCancel() override;
    bool IsdeviceScanOutputIsJpeg() override;
    std::uint32_t GetScanReadBandSize() override { return scanReadBandSize_; }
    _MRVScanParams GetCurrentScanParams() override { return scanParam_; }

    // --- scanned-image objects ---
    // 0 after copying the record at the index, -50 for an index out of range.
    OSErr updateObjectInfo_forScannedImageAtIndex(ScannerObjectInfo* info, std::uint32_t index);
    // Reads the object's file from the offset; *length becomes the bytes read (0 past the end,
    // buffer untouched). -50 for an unknown object or a file that cannot be read.
    OSErr readFileDataWithObjectInfo_intoBuffer_withOffset_andLength(const ScannerObjectInfo* info,
                                                                     char* buffer,
                                                                     std::uint32_t offset,
                                                                     std::uint32_t* length);
    // Deletes the object's file and drops its record; -50 for an unknown object.
    OSErr removeObject(const ScannerObjectInfo* info);

    // --- document files ---
    // Chooses documentFilePath for the next page; false when the client's name or extension
    // is "." or "..".
    bool setOutputFilePath();
    bool openRawFileForWriting();
    bool writeRawFileWithBuffer_ofSize(const std::uint8_t* buffer, std::size_t size);
    bool closeRawFile();
    // Closes and removes the raw file of a page that did not finish; nothing when none is open.
    void discardRawFile();
    const std::string& documentFilePath() const { return documentFilePath_; }

    // --- page data ---
    void ReadOutputImageData_withSettings_isPageFirstData_isPageFinish_outNeedCancel(
        std::span<const std::uint8_t> data, _MRVScanParams settings, bool isPageFirstData,
        bool isPageFinish, bool* outNeedCancel) override;
    void ReadOutputImageDataForJpeg_withSettings_isPageFirstData_isPageFinish_outNeedCancel(
        std::span<const std::uint8_t> data, _MRVScanParams settings, bool isPageFirstData,
        bool isPageFinish, bool* outNeedCancel);
    // The page's job from the model's process order and the page orientation; advances the
    // page counter. The feeder and duplex choice comes from the settings.
    std::shared_ptr<comKorvalenNdLoomfieldScannerMRVSIPWrapper>
    prepareKEL_AtTheBeginOfEachPage_withSettings(_MRVScanParams settings);
    // Cuts whole transfer rows to the image area and pushes them; a part row waits.
    bool convertTransareaImageData_toImageAreaThenSendToKEL(
        std::span<const std::uint8_t> data, comKorvalenNdLoomfieldScannerMRVSIPWrapper* job);
    // MRVSIPDelegateSource, for JPEG pages run on the scanning thread.
    bool sipRequestMoreInputData() override;
    bool sipSendFinishData(const std::vector<std::uint8_t>& data) override;
    bool needSwapPageSizeForRotate() const { return bNeedSwapPageSizeForRotate_; }
    // Benchmarks: page data after a finished request, with that request's geometry.
    void prepareForPageDataForTesting() {
        scanProcessDone_ = userRequestCancel_ = false;
        scanErrorCode_ = 0;
        currentPageIndex_ = 0;
    }
    // Processed rows to the host (bands, overview data or the document file).
    void SendDataToICA_withSettings_isPageFirstData_isPageFinish_outNeedCancel(
        std::span<const std::uint8_t> rows, _MRVScanParams settings, bool isPageFirstData,
        bool isPageFinish, bool* outNeedCancel);
    void sendDataStart();
    void sendDataOut(std::span<const std::uint8_t> rows);
    // The job's processed rows taken straight into the band buffer and delivered; false when
    // the job had none.
    bool sendJobDataOut(comKorvalenNdLoomfieldScannerMRVSIPWrapper& job);
    void sendDataEnd();

    bool sendProgressNotificationsWithOverviewData() const {
        return sendProgressNotificationsWithOverviewData_;
    }
    bool sendProgressNotificationsWithoutData() const {
        return sendProgressNotificationsWithoutData_;
    }
    bool sendProgressNotificationsWithScanData() const {
        return sendProgressNotificationsWithScanData_;
    }
    std::uint32_t maxProgressBandSize() const { return maxProgressBandSize_; }
    bool duplexRequest() const { return duplexRequest_; }
    std::int32_t bwThreshold() const { return bwThreshold_; }
    const std::string& colorSyncMode() const { return colorSyncMode_; }
    const std::string& documentName() const { return documentName_; }
    const std::string& documentFolderPath() const { return documentFolderPath_; }
    const std::string& documentUTI() const { return documentUTI_; }
    const std::string& documentExtension() const { return documentExtension_; }
    const std::optional<Dictionary>& scannedImageMetadata() const { return scannedImageMetadata_; }
    const Dictionary& scanImageSettings() const { return scanImageSettings_; }

private:
    friend void virtualButtonCallback(platform::notification::NotificationCenter*, void*,
                                      const std::string&, const void*, const void*);
    comKorvalenNdLoomfieldScannerMRVVirtualScanner();
    bool findPropertyLists();
    void readModelFlags(const Dictionary& properties);
    void readUnitLimits();
    Dictionary* selectedUnit();
    const Dictionary* selectedUnit() const;
    double currentNumber(const char* key) const;
    void selectFunctionalUnit(const Dictionary& area);
    // Steps of the scan-button watch.
    bool waitForScanButton();
    void announceScanButtonPress();
    // Ends early when a stop is requested.
    void pauseScanButtonWatch(bool busyPoll);
    void startScanToPCJob();
    void applyScanSettings(const Dictionary& area);
    // Steps of startScanningWithParams; each answers the status to end with, or none to go on.
    std::optional<OSErr> refuseBusyScan();
    std::optional<OSErr> prepareScanRequest(comKorvalenNdLoomfieldScannerMRVScanExecute* job);
    std::optional<OSErr> chooseImageComposition();
    std::optional<OSErr> computeScanGeometry();
    std::optional<OSErr> checkModelAndLimits();
    OSErr finishScan(std::int32_t result);
    void endScan();
    void sendNotification(const char* type, const char* subType, const OSErr* error);
    // The page as delivered: size (turned when the page is), colour space, row sizes, mode.
    struct PageLayout {
        std::optional<ICDColorSpace> space;
        std::uint32_t bitsPerComponent = 0, bitsPerPixel = 0, components = 0;
        std::uint32_t width = 0, height = 0;
        std::size_t rowSize = 0;  // processed rows
        bool blackAndWhite = false;
        std::uint32_t outRow = 0, outComponentBits = 0, outPixelBits = 0;  // delivered rows
        bool fileMode = false;
    };
    bool pageLayout(PageLayout& page);
    void sendBand(const PageLayout& page, std::uint8_t* band, std::uint32_t bandRows);
    void endPageDelivery(const PageLayout& page);
    bool startRawPage(_MRVScanParams settings);
    bool finishJpegPage(_MRVScanParams settings, bool* outNeedCancel);
    bool acceptJpegSize(std::uint32_t realWidth, std::uint32_t realHeight);
    void finishingPageThenNotifyICA_OutNeedCancel(bool* outNeedCancel);
    void cancelPage();
    void failPage(bool* outNeedCancel);
    void convertDumpFiles();
    static void appendToDumpFile(const std::string& path, std::span<const std::uint8_t> data);
    // "<base>_<page counter><suffix>" of the raw device export.
    std::string rawDumpPath(const std::string& base, const char* suffix) const;
    // "oddPageOrientation" or "evenPageOrientation" of the current page, when stored.
    std::optional<std::uint32_t> storedPageOrientation() const;
    bool startDocumentFile(std::uint32_t width, std::uint32_t height,
                           std::uint32_t bitsPerComponent, std::uint32_t bitsPerPixel,
                           std::uint32_t bytesPerRow, const std::optional<ICDColorSpace>& space);
    platform::PlistValue documentMetadata() const;
    void writeBandToDocument(const std::uint8_t* band, std::size_t bytes);
    void finishDocumentFile();
    void registerScannedImage(std::uint32_t width, std::uint32_t height);
    std::vector<std::uint8_t> rawImageHeader(std::uint32_t width, std::uint32_t height,
                                             std::uint32_t bytesPerRow, std::uint32_t components,
                                             std::uint32_t bitsPerComponent,
                                             std::uint32_t bitsPerPixel,
                                             const std::optional<ICDColorSpace>& space) const;

    std::string modelName_;
    std::string displayName_;
    std::uint32_t usbLocationID_ = 0;
    std::uint64_t firewireGuid_ = 0;
    std::optional<Dictionary> networkParams_;
    std::string networkIPAddress_;
    ScannerObjectInfo* deviceObjectInfo_ = nullptr;
    bool scannerSessionOpened_ = false;
    std::optional<std::string> propertyListPath_;
    std::optional<std::string> deviceInfoPath_;

    std::optional<Dictionary> scannerProperties_;
    std::uint32_t devicePreviewDPI_ = 150;
    std::optional<Dictionary> deviceNativeDpiListFlatbed_;
    std::optional<Dictionary> deviceNativeDpiListADF_;
    bool bSupportPCScanPassword_ = true;
    std::optional<Dictionary> scanToPCPaperInfor_;
    bool bSupportBackSideDirection_ = false;
    bool isUseMethod_NS_ZU_ = false;
    bool isUseWakeup_ = true;
    bool isUseBF_K_ = false;
    bool isUseBF_I_ = false;
    bool isUseBF_X_ = false;
    bool isUseConnMthdZU_ = true;
    bool bSupportScanToPC_ = false;
    std::uint32_t scanReadBandSize_ = 0x40000;
    bool driverAcceptSizeDifferenceFromDevice_ = false;
    bool supportDeviceSupportImageType_ = false;
    bool deviceReadSetupInforError_ = false;
    bool scanBusyCommunication_ = false;
    std::unique_ptr<comKorvalenNdLoomfieldScannerMRVDeviceCapacity> deviceCapacity_;
    double maxPlatenScan_Width_ = 0;
    double maxPlatenScan_Height_ = 0;
    double maxADFScan_Width_ = 0;
    double maxADFScan_Height_ = 0;
    std::int32_t deviceDefaultUnit_ = 0;
    std::uint32_t lastButtonPressed_ = 0;
    bool bScanToPCNotificationObserveIsActive_ = false;
    bool bThread_ScanToPC_ReqScan_ = false;
    bool bThread_ScanToPC_ReqCancel_ = false;
    bool bThread_ScanToPC_Running_ = false;
    std::chrono::milliseconds scanButtonBusyPoll_{500};
    std::chrono::milliseconds scanButtonAfterWait_{5000};
    // The engine the loop waits with, for a stop to abort its wait.
    std::shared_ptr<comKorvalenNdLoomfieldScannerMRVScanExecute> scanButtonWaitEngine_;
    // Wakes the loop's pauses and the stop's wait for the loop's end.
    std::condition_variable scanButtonWake_;
    // Alive while the watch runs; a press handed to the main thread runs only while it is.
    std::shared_ptr<bool> scanButtonHandOff_;

    Dictionary functionalUnitSettings_;
    std::string selectedFunctionalUnitTypeString_;
    Dictionary propertyListDictionary_;
    Dictionary scanImageSettings_;

    bool sendProgressNotificationsWithOverviewData_ = false;
    bool sendProgressNotificationsWithoutData_ = false;
    bool sendProgressNotificationsWithScanData_ = false;
    std::uint32_t maxProgressBandSize_ = 0x80000;
    bool duplexRequest_ = false;
    std::int32_t bwThreshold_ = 0;
    std::string colorSyncMode_;
    std::string documentName_;
    std::string documentFolderPath_;
    std::string documentUTI_;
    std::string documentExtension_;
    std::optional<Dictionary> scannedImageMetadata_;

    _MRVScanParams scanParam_{};
    _ScaleInformation uiScanReqInforParam_{};
    _MRVOutputImageInfor scannerOutputImageInfor_{};
    OSErr scanErrorCode_ = 0;
    bool userRequestCancel_ = false;
    bool scanProcessDone_ = false;
    std::int32_t currentPageIndex_ = 0;
    bool bNeedSwapPageSizeForRotate_ = false;
    std::vector<std::uint8_t> pendingDataFromScanner_;
    // The rows of the last piece cut to the image area; its storage serves the whole scan.
    std::vector<std::uint8_t> cutRowsForKEL_;
    std::vector<std::uint8_t> compressedDataFromScanner_;
    std::shared_ptr<comKorvalenNdLoomfieldScannerMRVSIPWrapper> sipWrap_;
    std::shared_ptr<comKorvalenNdLoomfieldScannerMRVSIPJpegDecodeWrapper> kelJpegDecompress_;
    std::string dumpFileFromDevice_;
    std::string dumpFileToICAFinal_;
    std::vector<std::uint8_t> currentPageProcessData_;
    std::uint32_t currentPageProcessRow_ = 0;
    std::string documentFilePath_;
    std::FILE* rawFile_ = nullptr;
    bool rawFileFailed_ = false;
    std::unique_ptr<comKorvalenNdLoomfieldScannerMRVImageFileProvider> finalScanImageFileGenerator_;
    std::vector<std::unique_ptr<comKorvalenNdLoomfieldScannerMRVScannedImage>> scannedImages_;

    Sleeper sleeper_;
    std::mutex lock_;  // the object lock: busy flag and button flags
};
