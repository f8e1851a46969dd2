/*
 * Takes a page's rows from the scanning side and passes them to a writer task through a queue of
 * bands, and for BMP on newer versions also into a spool file. A provider is created, activated,
 * fed with rows while isAllowToAddToWaitingData agrees, and then polled with saveImageDone. Queue,
 * flags and spool handles are shared with the writer and guarded by lock_; dataChanged_ wakes a
 * writer that waits for rows. Errors and cancels are kept as flags that both sides look at.
 */
#include "Vantriel/ImageCapture/MRVImageFileProvider/comKorvalenNdLoomfieldScannerMRVImageFileProvider.h"

#include <strings.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "Logger/Logger.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/imageio/kel/KelImageWriters.h"
#include "platform/paths/InstallPaths.h"

using Provider = comKorvalenNdLoomfieldScannerMRVImageFileProvider;
namespace imageio = platform::imageio;

namespace {

std::atomic<double> gAppKitVersionNumber{2299};

// Bands smaller than this join the last queued one; a new band has at least this room.
constexpr std::size_t kJoinedBandBytes = 0x10000;

void pauseOneStep() { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }

bool usesSpoolFile(const std::string& documentUTI) {
    return static_cast<long>(Provider::appKitVersionNumber()) >=
               static_cast<long>(Provider::kBMPSpoolFromVersion) &&
           ::strcasecmp(documentUTI.c_str(), "com.microsoft.bmp") == 0;
}

// A new spool file in the user's private temporary folder (exclusive, mode 0600).
bool makeSpoolFile(std::string& path, int& descriptor) {
    const std::optional<std::string> folder = platform::paths::privateTemporaryFolder();
    if (!folder) return false;
    std::string name = *folder + "/fInputRawImageXXXXXX.dat";
    // The 4 is the length of ".dat", the suffix mkstemps must leave alone when it fills in the X
    // characters before it.
    descriptor = ::mkstemps(name.data(), 4);
    if (descriptor < 0) return false;
    path = std::move(name);
    return true;
}

}  // namespace

double Provider::appKitVersionNumber() { return gAppKitVersionNumber.load(); }
void Provider::setAppKitVersionNumber(double version) { gAppKitVersionNumber.store(version); }

bool Provider::canWriteDocumentType(const std::string& documentUTI) {
    platform::imageio::registerKelImageWriters();
    const auto types = platform::imageio::CGImageDestinationCopyTypeIdentifiers();
    return std::any_of(types.begin(), types.end(), [&](const std::string& type) {
        return ::strcasecmp(type.c_str(), documentUTI.c_str()) == 0;
    });
}

// Gives a provider even when the spool file cannot be made; the error flag is then already set and
// the caller has to look at it. No writer runs until activateBackGround.
std::unique_ptr<Provider> Provider::
    initWithImageInformation_with_documentUTI_with_scannedImageMetadata_with_width_with_height_with_bitsPerComponent_with_bitsPerPixel_with_bytesPerRow_with_space(
        const std::string& savePath, const std::string& documentUTI,
        const std::optional<platform::PlistValue>& scannedImageMetadata, std::uint64_t width,
        std::uint64_t height, std::uint64_t bitsPerComponent, std::uint64_t bitsPerPixel,
        std::uint64_t bytesPerRow, imageio::ColorSpace space) {
    platform::imageio::registerKelImageWriters();
    std::unique_ptr<Provider> provider(new Provider());
    provider->savePath_ = savePath;
    provider->documentUTI_ = documentUTI;
    provider->scannedImageMetadata_ = scannedImageMetadata;
    provider->width_ = width;
    provider->height_ = height;
    provider->bitsPerComponent_ = bitsPerComponent;
    provider->bitsPerPixel_ = bitsPerPixel;
    provider->bytesPerRow_ = bytesPerRow;
    provider->space_ = space;
    if (usesSpoolFile(documentUTI)) {
        std::string path;
        if (makeSpoolFile(path, provider->tempDataFileDescriptor_)) {
            provider->tempDataFilePath_ = std::move(path);
        } else {
            MRV_LOG_FATAL("ERROR: can not open temp file for writing (disk full)");
            provider->mHasError_ = true;
        }
    }
    return provider;
}

// requestCancel waits for the busy flag, but the task may still be inside Thread_BackGround just
// after that flag falls; the future is ready only once it has returned. Without activateBackGround
// the future is not valid and there is nothing to wait for.
Provider::~comKorvalenNdLoomfieldScannerMRVImageFileProvider() {
    requestCancel();
    if (writerEnded_.valid()) writerEnded_.wait();
    std::lock_guard lock(lock_);
    closeSpoolLocked();
    removeSpoolLocked();
}

// Busy is set before the task is queued, so a saveImageDone or requestCancel that comes before the
// task starts does not take the writer for finished.
void Provider::activateBackGround() {
    {
        std::lock_guard lock(lock_);
        mThreadIsBusy_ = true;
    }
    // Shared with the task, so the promise still exists if the object is destroyed while set_value
    // is returning.
    auto ended = std::make_shared<std::promise<void>>();
    writerEnded_ = ended->get_future();
    platform::dispatch::async([this, ended] {
        Thread_BackGround();
        ended->set_value();
    });
}

// The limit is tested before a delivery, whose size is not known here: at exactly 0x600000 waiting
// bytes one more is let in, so the queue can pass the limit by that delivery.
bool Provider::isAllowToAddToWaitingData() {
    std::lock_guard lock(lock_);
    return waitingBytes_ <= kMaxWaitingData;
}

// After an error the rows are dropped, and the caller learns of it from hasError or saveImageDone.
// Empty input is ignored and does not mark the end of the page.
void Provider::sendDataInToProcess_ofSize(const std::uint8_t* data, std::size_t size) {
    if (hasError()) {
        MRV_LOG_FATAL("sendDataInToProcess: MRVImageFileProvider has ERROR");
        return;
    }
    if (data == nullptr || size == 0) return;
    const bool queued = queueRows(data, size);
    std::lock_guard lock(lock_);
    if (!queued) {
        MRV_LOG_FATAL("sendDataInToProcess: out of memory");
        mHasError_ = true;
        return;
    }
    spoolLocked(data, size);
}

// Rows onto the queue as one band, or joined to the last one; false when out of memory.
bool Provider::queueRows(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> band;
    {
        std::lock_guard lock(lock_);
        if (appendToLastBandLocked(data, size)) {
            dataChanged_.notify_all();
            return true;
        }
        if (!spareBands_.empty()) {
            band = std::move(spareBands_.back());
            spareBands_.pop_back();
        }
    }
    try {
        // Copied while the writer goes on reading the bands before it.
        band.reserve(std::max(size, kJoinedBandBytes));
        band.assign(data, data + size);
        // lock_ is free during the copy, so rows must come from one thread at a time to keep their
        // order. The count grows only after push_back, which may throw, so a failure leaves it
        // matching the queue.
        std::lock_guard lock(lock_);
        waitingForProcessData_.push_back(std::move(band));
        waitingBytes_ += size;
    } catch (...) {
        return false;
    }
    dataChanged_.notify_all();
    return true;
}

// Small bands join the last queued one while it has room, so that each queued band holds rows
// worth its bookkeeping.
bool Provider::appendToLastBandLocked(const std::uint8_t* data, std::size_t size) {
    if (size >= kJoinedBandBytes || waitingForProcessData_.empty()) return false;
    std::vector<std::uint8_t>& last = waitingForProcessData_.back();
    // A band with room for 0x10000 bytes takes two deliveries of 0x6000 and holds 0xC000; the
    // third finds 0x4000 left and starts a new band.
    if (last.capacity() - last.size() < size) return false;
    last.insert(last.end(), data, data + size);  // within its capacity: cannot fail
    waitingBytes_ += size;
    return true;
}

void Provider::spoolLocked(const std::uint8_t* data, std::size_t size) {
    if (!tempDataFilePath_ || bTempDataFileCreateDone_) return;
    if (tempDataFileHandle_ == nullptr) {
        MRV_LOG_DEBUGF("tempDataFilePath:%s", tempDataFilePath_->c_str());
        tempDataFileHandle_ =
            tempDataFileDescriptor_ >= 0 ? ::fdopen(tempDataFileDescriptor_, "w+") : nullptr;
        if (tempDataFileHandle_ == nullptr) {
            MRV_LOG_FATAL("ERROR: can not open temp file for writing (disk full)");
            mHasError_ = true;
            return;
        }
        tempDataFileDescriptor_ = -1;  // the stream owns it now
    }
    // Flushing each delivery moves the rows out of the stream's buffer, so a full disk shows here
    // and not first at the close.
    if (std::fwrite(data, 1, size, tempDataFileHandle_) != size ||
        std::fflush(tempDataFileHandle_) != 0) {
        MRV_LOG_FATAL("ERROR: fwrite fail (disk full)");
        mHasError_ = true;
        closeSpoolLocked();
    }
}

// Also true after an error, so that a caller polling for the end stops; hasError tells failure
// from success. Calling it again while the writer works is expected and changes nothing more.
bool Provider::saveImageDone() {
    bool failed, done;
    {
        std::lock_guard lock(lock_);
        mDataEnded_ = true;
        if (tempDataFilePath_) {
            // Complete also when no byte came: the writer then finds the page short.
            bTempDataFileCreateDone_ = true;
            closeSpoolLocked();
        }
        failed = mHasError_;
        done = mUserRequestCancel_ || !mThreadIsBusy_;
    }
    dataChanged_.notify_all();
    if (failed) {
        MRV_LOG_FATAL("saveImageDone:MRVImageFileProvider has ERROR");
        return true;
    }
    return done;
}

// The flag makes the writer's getBytes_ofSize return 0, and the loop then looks every 50
// milliseconds whether the busy flag has fallen. lock_ is released between looks because the
// writer needs it to get on.
void Provider::requestCancel() {
    bool wasBusy;
    {
        std::lock_guard lock(lock_);
        mUserRequestCancel_ = true;
        wasBusy = mThreadIsBusy_;
        closeSpoolLocked();
    }
    dataChanged_.notify_all();
    for (;;) {
        {
            std::lock_guard lock(lock_);
            if (!mThreadIsBusy_) {
                // A partial file is never left behind; a finished writer keeps its file.
                if (wasBusy) std::remove(savePath_.c_str());
                return;
            }
        }
        pauseOneStep();
    }
}
