// What the scanning side of an image file provider and its background writer share: the queued
// rows, the spool file and the flags, all under the object lock. The writer's data source reads
// the queued rows here.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class MRVImageFileProviderSharedState {
public:
    bool hasError();
    void setHasError(bool value);

    // The data source of the image.
    std::size_t getBytes_ofSize(void* destination, std::size_t count);
    std::int64_t skipBytes(std::int64_t count);
    void rewind() {}
    void releaseProvider() {}

    const std::optional<std::string>& tempDataFilePath() const { return tempDataFilePath_; }

protected:
    MRVImageFileProviderSharedState() = default;
    ~MRVImageFileProviderSharedState() = default;

    std::size_t takeLocked(std::uint8_t* destination, std::size_t count);
    void dropWaitingDataLocked();
    void closeSpoolLocked();
    void removeSpoolLocked();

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
};
