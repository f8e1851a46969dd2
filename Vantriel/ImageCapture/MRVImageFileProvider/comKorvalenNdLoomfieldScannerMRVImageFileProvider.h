// One page image file written in the background: the scanning thread queues the delivered rows
// (at most 6 MiB wait at a time), a writer task on the global queue builds an image from a data
// source over that queue (BMP on newer systems: from a spool file) and saves it in the client's
// format. Errors and a cancel are flags the scanning side polls.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/imageio/ImageIO.h"
#include "platform/plist/PlistValue.h"

class comKorvalenNdLoomfieldScannerMRVImageFileProvider {
public:
    static constexpr std::size_t kMaxWaitingData = 0x600000;
    // The system version from which BMP pages go through a spool file.
    static constexpr double kBMPSpoolFromVersion = 1895;

    // The platform version the spool rule is decided by; a setting, 2299 unless changed.
    static double appKitVersionNumber();
    static void setAppKitVersionNumber(double version);

    // True when files of this type can be written: a client asking for another is refused
    // before the scan, not after it.
    static bool canWriteDocumentType(const std::string& documentUTI);

    static std::unique_ptr<comKorvalenNdLoomfieldScannerMRVImageFileProvider>
    initWithImageInformation_with_documentUTI_with_scannedImageMetadata_with_width_with_height_with_bitsPerComponent_with_bitsPerPixel_with_bytesPerRow_with_space(
        const std::string& savePath, const std::string& documentUTI,
        const std::optional<platform::PlistValue>& scannedImageMetadata, std::uint64_t width,
        std::uint64_t height, std::uint64_t bitsPerComponent, std::uint64_t bitsPerPixel,
        std::uint64_t bytesPerRow, platform::imageio::ColorSpace space);
    // Cancels (a finished file stays) and waits for the writer task to end.
    ~comKorvalenNdLoomfieldScannerMRVImageFileProvider();
    comKorvalenNdLoomfieldScannerMRVImageFileProvider(
        const comKorvalenNdLoomfieldScannerMRVImageFileProvider&) = delete;
    comKorvalenNdLoomfieldScannerMRVImageFileProvider& operator=(
        const comKorvalenNdLoomfieldScannerMRVImageFileProvider&) = delete;

    void activateBackGround();
    bool isAllowToAddToWaitingData();
    void sendDataInToProcess_ofSize(const std::uint8_t* data, std::size_t size);
    // Marks the end of the data; true once the writer has finished, failed or been cancelled.
    bool saveImageDone();
    bool hasError();
    void setHasError(bool value);
    // Stops the writer and waits for it; a file still being written is removed.
    void requestCancel();

    // The data source of the image.
    std::size_t getBytes_ofSize(void* destination, std::size_t count);
    std::int64_t skipBytes(std::int64_t count);
    void rewind() {}
    void releaseProvider() {}

    const std::optional<std::string>& tempDataFilePath() const { return tempDataFilePath_; }

private:
    comKorvalenNdLoomfieldScannerMRVImageFileProvider() = default;
    void Thread_BackGround();
    platform::imageio::DataProviderRef spoolProvider();
    void writeImage(platform::imageio::DataProviderRef provider);
    bool queueRows(const std::uint8_t* data, std::size_t size);
    bool appendToLastBandLocked(const std::uint8_t* data, std::size_t size);
    void spoolLocked(const std::uint8_t* data, std::size_t size);
    void closeSpoolLocked();
    void removeSpoolLocked();
    std::size_t takeLocked(std::uint8_t* destination, std::size_t count);
    void dropWaitingDataLocked();

    std::mutex lock_;  // the object lock: every flag and the queue
    // Wakes a data source waiting for rows early: new rows, the end of the data, a cancel.
    std::condition_variable dataChanged_;
    // The queued rows in the bands they came in (small ones joined), each copied in outside the
    // lock; bands that have been read are kept for new rows.
    std::deque<std::vector<std::uint8_t>> waitingForProcessData_;
    std::size_t waitingStart_ = 0;  // bytes of the front band already consumed
    std::size_t waitingBytes_ = 0;  // queued bytes not yet consumed
    std::vector<std::vector<std::uint8_t>> spareBands_;
    std::optional<std::string> tempDataFilePath_;
    int tempDataFileDescriptor_ = -1;  // made with the name, opened for writing on first use
    std::FILE* tempDataFileHandle_ = nullptr;
    bool bTempDataFileCreateDone_ = false;
    bool mDataEnded_ = false;
    bool mHasError_ = false;
    bool mUserRequestCancel_ = false;
    bool mThreadIsBusy_ = false;
    std::string savePath_;
    std::string documentUTI_;
    std::optional<platform::PlistValue> scannedImageMetadata_;
    std::uint64_t width_ = 0, height_ = 0, bitsPerComponent_ = 0, bitsPerPixel_ = 0,
                  bytesPerRow_ = 0;
    platform::imageio::ColorSpace space_ = platform::imageio::ColorSpace::gray;
    std::future<void> writerEnded_;  // ready once the task no longer touches the object
};
