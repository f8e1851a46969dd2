// The background writer: the image over the queue or the spool file, saved by type identifier.
#include <chrono>
#include <thread>

#include "FWKCommunication/comKorvalenNdLoomfieldScannerMRVUtility.h"
#include "Logger/Logger.h"
#include "Vantriel/ImageCapture/MRVImageFileProvider/comKorvalenNdLoomfieldScannerMRVImageFileProvider.h"

using Provider = comKorvalenNdLoomfieldScannerMRVImageFileProvider;
namespace imageio = platform::imageio;

namespace {

// The image source hands back the `this` given to CGDataProviderCreateSequential as an untyped
// pointer, so the cast here must name that same class.
std::size_t func_GetBytes(void* info, void* buffer, std::size_t count) {
    return static_cast<Provider*>(info)->getBytes_ofSize(buffer, count);
}
std::int64_t func_SkipBytes(void* info, std::int64_t count) {
    return static_cast<Provider*>(info)->skipBytes(count);
}
void func_Rewind(void* info) { static_cast<Provider*>(info)->rewind(); }
void func_ReleaseProvider(void* info) { static_cast<Provider*>(info)->releaseProvider(); }

}  // namespace

// Polls until the spool file is complete and returns a source over it; a cancel or an error ends
// the wait with null. Cancel is tested first, so a cancelled job is not logged as a full disk.
imageio::DataProviderRef Provider::spoolProvider() {
    for (;;) {
        {
            // The inner scope gives the lock back before the sleep; held across it, the lock would
            // keep the scanning side from setting the flags awaited here.
            std::lock_guard lock(lock_);
            // Its bytes are in the spool file already.
            dropWaitingDataLocked();
            if (mUserRequestCancel_) {
                MRV_LOG_DEBUG("user cancelled");
                return nullptr;
            }
            if (mHasError_) {
                MRV_LOG_FATAL("MRVImageFileProvider has ERROR (disk full)");
                return nullptr;
            }
            if (bTempDataFileCreateDone_) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return imageio::CGDataProviderCreateWithFilename(*tempDataFilePath_);
}

// Reports failure only through the error flag. A null provider takes the same path as an image
// that could not be created.
void Provider::writeImage(imageio::DataProviderRef provider) {
    imageio::ImageRef image =
        provider ? imageio::CGImageCreate(width_, height_, bitsPerComponent_, bitsPerPixel_,
                                          bytesPerRow_, space_, std::move(provider))
                 : nullptr;
    if (!image) {
        MRV_LOG_FATAL("    ERROR - CGImageCreate failed");
        setHasError(true);
        return;
    }
    auto destination = imageio::CGImageDestinationCreateWithURL(savePath_, documentUTI_, 1);
    if (!destination) {
        MRV_LOG_FATAL("    ERROR - CGImageDestinationCreateWithURL failed");
        setHasError(true);
        return;
    }
    destination->addImage(std::move(image),
                          scannedImageMetadata_ ? &*scannedImageMetadata_ : nullptr);
    // Success needs both a true result from finalize and a file present at the save path.
    if (!destination->finalize() ||
        !comKorvalenNdLoomfieldScannerMRVUtility::FileExist(savePath_)) {
        MRV_LOG_FATAL("    write file fail");
        setHasError(true);
    }
}

void Provider::Thread_BackGround() {
    try {
        bool spool;
        {
            std::lock_guard lock(lock_);
            spool = tempDataFilePath_.has_value();
        }
        // Without a spool file the image pulls rows from the queue through the callbacks, so
        // writing can start while rows still arrive. With one, nothing is written until the spool
        // is complete.
        if (!spool) {
            imageio::DataProviderSequentialCallbacks callbacks;
            callbacks.getBytes = &func_GetBytes;
            callbacks.skipForward = &func_SkipBytes;
            callbacks.rewind = &func_Rewind;
            callbacks.releaseInfo = &func_ReleaseProvider;
            writeImage(imageio::CGDataProviderCreateSequential(this, callbacks));
        } else if (auto provider = spoolProvider()) {
            // Reached only with a real source: after a cancel, writeImage with null would wrongly
            // set the error flag.
            writeImage(std::move(provider));
        }
    } catch (...) {
        // Stopping the exception here lets the cleanup below run, so the busy flag is cleared
        // after a failure too.
        MRV_LOG_FATAL("MRVImageFileProvider: writer failed");
        setHasError(true);
    }
    // The spool file goes before the writer counts as ended: nothing here touches the object
    // once the busy flag is clear.
    std::lock_guard lock(lock_);
    closeSpoolLocked();
    removeSpoolLocked();
    mThreadIsBusy_ = false;
}
