/*
 * Moves page bytes from the queue of bands to the image writer that reads them. getBytes_ofSize
 * waits until a request is filled, the data has ended or a cancel comes, and takes what is there
 * through takeLocked. Methods whose names end in Locked expect the caller to hold lock_, which
 * guards the queue, its byte count, the flags and the spool handles.
 */
#include "Vantriel/ImageCapture/MRVImageFileProvider/comKorvalenNdLoomfieldScannerMRVImageFileProvider_SharedState.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "Logger/Logger.h"

using SharedState = MRVImageFileProviderSharedState;

bool SharedState::hasError() {
    std::lock_guard lock(lock_);
    return mHasError_;
}

void SharedState::setHasError(bool value) {
    std::lock_guard lock(lock_);
    mHasError_ = value;
}

// waitingStart_ is the read position in the front band. With 60 bytes left there and 100 asked
// for, those 60 go first, the band is retired, and 40 come from the next one, where waitingStart_
// becomes 40.
std::size_t SharedState::takeLocked(std::uint8_t* destination, std::size_t count) {
    std::size_t done = 0;
    while (done < count && !waitingForProcessData_.empty()) {
        std::vector<std::uint8_t>& front = waitingForProcessData_.front();
        const std::size_t n = std::min(front.size() - waitingStart_, count - done);
        if (destination != nullptr) {
            std::memcpy(destination + done, front.data() + waitingStart_, n);
        }
        waitingStart_ += n;
        done += n;
        if (waitingStart_ == front.size()) {
            // clear keeps the capacity, so queueRows can fill the spare band without a new
            // allocation.
            front.clear();
            try {
                spareBands_.push_back(std::move(front));
            } catch (...) {
                // Not kept: the band's memory goes back.
            }
            waitingForProcessData_.pop_front();
            waitingStart_ = 0;
        }
    }
    waitingBytes_ -= done;
    return done;
}

void SharedState::dropWaitingDataLocked() {
    waitingForProcessData_.clear();
    waitingStart_ = 0;
    waitingBytes_ = 0;
}

// A cancel gives 0 even if part of the request was already copied; a page that ends early gives
// the bytes found and sets the error flag.
std::size_t SharedState::getBytes_ofSize(void* destination, std::size_t count) {
    auto* out = static_cast<std::uint8_t*>(destination);
    std::size_t done = 0;
    std::unique_lock lock(lock_);
    for (;;) {
        if (mUserRequestCancel_) return 0;
        done += takeLocked(out != nullptr ? out + done : nullptr, count - done);
        if (done == count) return count;
        // The page ended before the image's byte count: no more will come.
        if (mDataEnded_ && waitingForProcessData_.empty()) {
            mHasError_ = true;
            lock.unlock();
            MRV_LOG_FATAL("getBytes: page data ended before the image was complete");
            return done;
        }
        // Steps of at most 0.05 seconds; new rows, the end of the data or a cancel wake it.
        dataChanged_.wait_for(lock, std::chrono::milliseconds(50));
    }
}

// Uses up the bytes through the same wait as a read, but copies nothing.
std::int64_t SharedState::skipBytes(std::int64_t count) {
    if (count <= 0) return 0;
    return static_cast<std::int64_t>(getBytes_ofSize(nullptr, static_cast<std::size_t>(count)));
}

void SharedState::closeSpoolLocked() {
    if (tempDataFileHandle_ != nullptr) {
        std::fclose(tempDataFileHandle_);
        tempDataFileHandle_ = nullptr;
    }
    // Still open here only when no stream took the descriptor over; otherwise fclose has closed
    // it.
    if (tempDataFileDescriptor_ >= 0) {
        ::close(tempDataFileDescriptor_);
        tempDataFileDescriptor_ = -1;
    }
}

void SharedState::removeSpoolLocked() {
    if (!tempDataFilePath_) return;
    std::remove(tempDataFilePath_->c_str());
    tempDataFilePath_.reset();
}
