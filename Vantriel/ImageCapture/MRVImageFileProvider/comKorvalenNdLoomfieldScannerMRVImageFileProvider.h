// One page image file written in the background: the scanning thread queues the delivered rows
// (at most 6 MiB wait at a time), a writer task on the global queue builds an image from a data
// source over that queue (BMP on newer systems: from a spool file) and saves it in the client's
// format. Errors and a cancel are flags the scanning side polls.
#pragma once

#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "Vantriel/ImageCapture/MRVImageFileProvider/comKorvalenNdLoomfieldScannerMRVImageFileProvider_SharedState.h"
#include "platform/imageio/ImageIO.h"
#include "platform/plist/PlistValue.h"

class comKorvalenNdLoomfieldScannerMRVImageFileProvider : public MRVImageFileProviderSharedState {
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
    // Stops the writer and waits for it; a file still being written is removed.
    void requestCancel();

private:
    comKorvalenNdLoomfieldScannerMRVImageFileProvider() = default;
    void Thread_BackGround();
    platform::imageio::DataProviderRef spoolProvider();
    void writeImage(platform::imageio::DataProviderRef provider);
    bool queueRows(const std::uint8_t* data, std::size_t size);
    bool appendToLastBandLocked(const std::uint8_t* data, std::size_t size);
    void spoolLocked(const std::uint8_t* data, std::size_t size);

    std::string savePath_;
    std::string documentUTI_;
    std::optional<platform::PlistValue> scannedImageMetadata_;
    std::uint64_t width_ = 0, height_ = 0, bitsPerComponent_ = 0, bitsPerPixel_ = 0,
                  bytesPerRow_ = 0;
    platform::imageio::ColorSpace space_ = platform::imageio::ColorSpace::gray;
    std::future<void> writerEnded_;  // ready once the task no longer touches the object
};
