#include "FWKImageProcess/MRVSIPWrapper.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <new>

#include "FWKImageProcess/MRVSIPLog.h"
#include "Logger/Logger.h"
#include "platform/dispatch/Dispatch.h"

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(50);
constexpr std::uint64_t kRowBufferSlack = 100;
constexpr std::size_t kOutputQueueReserve = 256 * 1024;
constexpr const char* kHasErrorLine = "\n MRVSIPWrapper has ERROR";

bool isKnownAngle(std::int32_t angle) {
    return angle == 0 || angle == 90 || angle == 180 || angle == 270;
}

}  // namespace

using Job = comKorvalenNdLoomfieldScannerMRVSIPWrapper;

Job::comKorvalenNdLoomfieldScannerMRVSIPWrapper(std::shared_ptr<const Params> imageInfor,
                                                std::vector<std::int64_t> actionList)
    : mSipProcess(new (std::nothrow) MRVScnImgPrcs(this, this)) {
    if (!mSipProcess) {
        MRV_LOG_FATAL("\n ERROR: memory alloc fail");
        mHasError = kMemoryUnavailable;
        return;
    }
    if (!imageInfor) {
        MRV_LOG_FATAL("Error: param is null");
        mHasError = kBadParameters;
        return;
    }
    mImageInfor_ = std::move(imageInfor);
    mEngineActionList_ = std::move(actionList);
    if (!acceptParameters()) {
        mHasError = kBadParameters;
        return;
    }
    tempBufferForOneRowForInput.reset(new (std::nothrow)
                                          std::uint8_t[sizes_.inputRowBytes + kRowBufferSlack]);
    if (!tempBufferForOneRowForInput) {
        MRV_LOG_ERROR("\n ERROR: memory alloc fail");
        mHasError = kMemoryUnavailable;
    }
    mToICA_TotalByteNumExpect = sizes_.expectedOutputBytes;
    // A page smaller than the queue's limit never needs the whole limit.
    const std::uint64_t inputBound =
        std::min(kInputQueueLimit, sizes_.inputRowBytes * mImageInfor_->inHeight());
    waitingForSipProcessData = MRVSIPByteQueue(inputBound, sizes_.inputRowBytes);
    rowsPassable_ = mEngineActionList_.empty() && mImageInfor_->writeImage_Path().empty() &&
                    mImageInfor_->rotateAngle() == 0 &&
                    sizes_.inputRowBytes == sizes_.outputRowBytes;
    // A taker trails the pushes by about the input that gathered before the run began.
    if (rowsPassable_) waitingForSipProcessData.setPassedRoom(inputBound);
    // Room for a band saves regrowing.
    finishSipProcessData = MRVSIPByteQueue::unbounded(
        std::min<std::uint64_t>(kOutputQueueReserve, mToICA_TotalByteNumExpect),
        sizes_.outputRowBytes);
}

// Sizes that do not fit 64 bits, partial-byte pixels and unknown angles would make the job
// read and write past its buffers; they are refused before any input arrives.
bool Job::acceptParameters() {
    const auto sizes = MRVSIPDerivedSizes::of(*mImageInfor_);
    if (!sizes) {
        MRV_LOG_FATAL("Error: image sizes invalid");
        return false;
    }
    // The row count is kept in 32 bits.
    if (mImageInfor_->inHeight() > static_cast<std::uint64_t>(INT32_MAX)) {
        MRV_LOG_FATAL("Error: image height invalid");
        return false;
    }
    if (!isKnownAngle(mImageInfor_->rotateAngle())) {
        MRV_LOG_FATAL("Error: rotate angle invalid");
        return false;
    }
    sizes_ = *sizes;
    return true;
}

Job::~comKorvalenNdLoomfieldScannerMRVSIPWrapper() {
    if (!mSipProcess) return;
    requestCancelSIP();
    std::lock_guard lock(mSipProcess->monitorLock());
    rotateFileDataMap = nullptr;
    rotateFile.reset();
}

std::int16_t Job::hasError() {
    if (!mSipProcess) return mHasError;
    {
        std::lock_guard lock(mSipProcess->monitorLock());
        if (mHasError != 0) return mHasError;
    }
    return mSipProcess->hasError();
}

void Job::setHasError(std::int16_t code) {
    if (!mSipProcess) return;
    std::lock_guard lock(mSipProcess->monitorLock());
    mHasError = code;
    noteChange();
}

void Job::setDelegateInSameThread(MRVSIPDelegateSource* source) {
    if (!mSipProcess) return;
    std::lock_guard lock(mSipProcess->monitorLock());
    delegateInSameThread = source;
}

std::uint64_t Job::waitingForSipProcessDataSize() {
    if (!mSipProcess) return 0;
    std::lock_guard lock(mSipProcess->monitorLock());
    return waitingForSipProcessData.size();
}

std::string Job::rotateFilePath() {
    if (!mSipProcess) return {};
    std::lock_guard lock(mSipProcess->monitorLock());
    return rotateFile ? rotateFile->path() : std::string();
}

void Job::sendDataInToSIP_ofSize(const std::uint8_t* data, std::uint64_t length) {
    if (hasError() != 0) {
        MRV_LOG_ERROR(kHasErrorLine);
        return;
    }
    if (data == nullptr || length == 0) return;
    {
        std::lock_guard lock(mSipProcess->monitorLock());
        if (mToICA_CurrentByteNum >= mToICA_TotalByteNumExpect || mUserRequestCancel) return;
    }
    if (mImageInfor_->rotateAngle() == 0) {
        if (!queueInput(data, length)) MRV_LOG_ERROR(kHasErrorLine);
        return;
    }
    writeRotationFile(data, length);
}

// Waits while the queue is full. A run that failed or ended takes no more rows, so the wait
// ends then too and the push is dropped.
bool Job::queueInput(const std::uint8_t* data, std::uint64_t length) {
    std::unique_lock lock(mSipProcess->monitorLock());
    for (;;) {
        if (mUserRequestCancel) return true;
        if (hasError() != 0 || runEnded_) return false;
        if (waitingForSipProcessData.size() < kInputQueueLimit && !pushing_) {
            if (!waitingForSipProcessData.reserve(length)) {
                mHasError = kMemoryUnavailable;
                return false;
            }
            // The copy leaves the lock free for the run, which takes rows from the front.
            pushing_ = true;
            lock.unlock();
            waitingForSipProcessData.fillReserved(data);
            lock.lock();
            const bool runMayWait = !rowQueued();
            waitingForSipProcessData.commitReserved();
            pushing_ = false;
            if (runMayWait) noteChange();
            return true;
        }
        pusherWake_.wait_for(lock, kPollInterval);
    }
}

// The poll of the waits, cut short when another thread changes the queue or a flag.
void Job::waitForChange(std::unique_lock<std::recursive_mutex>& lock) {
    changed_.wait_for(lock, kPollInterval);
}

void Job::noteChange() {
    noteOutput();
    pusherWake_.notify_all();
}

void Job::noteOutput() {
    ++changes_;
    changed_.notify_all();
}

std::uint64_t Job::changeCount() {
    if (!mSipProcess) return 0;
    std::lock_guard lock(mSipProcess->monitorLock());
    return changes_;
}

void Job::waitForChangeAfter(std::uint64_t seen, std::chrono::steady_clock::duration limit) {
    if (!mSipProcess) return;
    std::unique_lock lock(mSipProcess->monitorLock());
    changed_.wait_for(lock, limit, [&] { return changes_ != seen; });
}

void Job::writeRotationFile(const std::uint8_t* data, std::uint64_t length) {
    std::lock_guard lock(mSipProcess->monitorLock());
    if (!rotateFile) {
        auto file = std::make_unique<MRVSIPRotationFile>();
        if (!file->create()) {
            MRV_LOG_ERROR("\n Create temporary file Error");
            mHasError = kRotationFileIncomplete;
            return;
        }
        rotateFile = std::move(file);
    }
    if (!rotateFile->write(data, length)) {
        MRV_LOG_ERROR("\n Write file to disk Error (or harddisk full)");
        mHasError = kRotationFileIncomplete;
        return;
    }
    rotateFileSize += length;
    noteChange();
}

void Job::informDeviceReach_STATUS_IMAGE_END() {
    if (!mSipProcess) return;
    std::lock_guard lock(mSipProcess->monitorLock());
    mDeviceReachImageEnd = true;
    noteChange();
}

// Without a row ready: Go when more may have come, Stop (with the code recorded where the input
// ended) when none will. `ready` is checked again under the lock so that no push is missed.
Job::Wait Job::waitForInput(bool (Job::*ready)() const) {
    MRVSIPDelegateSource* source = nullptr;
    {
        std::unique_lock lock(mSipProcess->monitorLock());
        if (mUserRequestCancel) return Wait::Stop;
        if ((this->*ready)()) return Wait::Go;
        if (mDeviceReachImageEnd) {
            mHasError = kInputEnded;
            noteChange();
            return Wait::Stop;
        }
        source = delegateInSameThread;
        if (source == nullptr) {
            waitForChange(lock);
            return Wait::Go;
        }
    }
    if (source->sipRequestMoreInputData()) return Wait::Go;
    setHasError(kInputEnded);
    return Wait::Stop;
}

bool Job::rowQueued() const { return waitingForSipProcessData.size() >= sizes_.inputRowBytes; }

bool Job::pageStored() const {
    return rotateFileSize >= sizes_.inputRowBytes * mImageInfor_->inHeight();
}

bool Job::handRow(const std::uint8_t* row, std::uint64_t* size, const std::uint8_t** data) {
    *size = sizes_.inputRowBytes;
    *data = row;
    ++processedRowNum;
    return true;
}

bool Job::nextQueuedRow(std::uint64_t* size, const std::uint8_t** data) {
    for (;;) {
        {
            std::lock_guard lock(mSipProcess->monitorLock());
            if (static_cast<std::uint64_t>(processedRowNum) >= mImageInfor_->inHeight() ||
                mUserRequestCancel) {
                return false;
            }
            if (waitingForSipProcessData.size() >= sizes_.inputRowBytes) {
                const bool pusherMayWait = waitingForSipProcessData.size() >= kInputQueueLimit;
                // A taken row stays in the queue's ring until the pipeline asks for the next
                // one, by when the source has copied it; a passed one stays there as output.
                const std::uint8_t* row =
                    passingRows_ ? passRow()
                                 : waitingForSipProcessData.take(tempBufferForOneRowForInput.get(),
                                                                 sizes_.inputRowBytes);
                if (pusherMayWait && waitingForSipProcessData.size() < kInputQueueLimit) {
                    noteChange();
                }
                return handRow(row, size, data);
            }
        }
        if (waitForInput(&Job::rowQueued) == Wait::Stop) return false;
    }
}

// The row becomes output where it lies; the run hands it back unread.
const std::uint8_t* Job::passRow() {
    // A caller waiting for output has taken all there was: only the first row wakes it.
    const bool callerMayWait = waitingForSipProcessData.passed() == 0;
    const std::uint8_t* row = waitingForSipProcessData.pass(sizes_.inputRowBytes);
    if (callerMayWait) noteOutput();
    return row;
}

bool Job::nextRotatedRow(std::uint64_t* size, const std::uint8_t** data) {
    const std::uint64_t pageBytes = sizes_.inputRowBytes * mImageInfor_->inHeight();
    for (;;) {
        {
            std::lock_guard lock(mSipProcess->monitorLock());
            if (mUserRequestCancel) return false;
            if (pageStored()) break;
        }
        if (waitForInput(&Job::pageStored) == Wait::Stop) return false;
    }
    std::lock_guard lock(mSipProcess->monitorLock());
    if (mUserRequestCancel ||
        static_cast<std::uint64_t>(processedRowNum) >= mImageInfor_->inHeight()) {
        return false;
    }
    if (rotateFileDataMap == nullptr) {
        rotateFileDataMap = rotateFile ? rotateFile->mapPage(pageBytes) : nullptr;
        if (rotateFileDataMap == nullptr) {
            mHasError = kInputEnded;
            return false;
        }
        rotation_ =
            std::make_unique<MRVSIPRotation>(mImageInfor_->rotateAngle(), mImageInfor_->inWidth(),
                                             mImageInfor_->inHeight(), sizes_.bytesPerPixel);
    }
    rotation_->buildRow(rotateFileDataMap, static_cast<std::uint64_t>(processedRowNum),
                        tempBufferForOneRowForInput.get());
    return handRow(tempBufferForOneRowForInput.get(), size, data);
}

// A cancel is seen under the lock that takes the row.
bool Job::sipCallbackRequestDataOutSize_outPtr(std::uint64_t* size, const std::uint8_t** data) {
    if (size == nullptr || data == nullptr || !mImageInfor_ || !tempBufferForOneRowForInput) {
        return false;
    }
    return mImageInfor_->rotateAngle() == 0 ? nextQueuedRow(size, data)
                                            : nextRotatedRow(size, data);
}

std::uint64_t Job::untakenOutput() const {
    return mToICA_TotalByteNumExpect > mToICA_CurrentByteNum
               ? mToICA_TotalByteNumExpect - mToICA_CurrentByteNum
               : 0;
}

std::uint8_t* Job::sipCallbackOutputRoom(std::uint64_t length) {
    std::lock_guard lock(mSipProcess->monitorLock());
    outputRoom_ = nullptr;
    // A data source takes every block as data of its own.
    if (delegateInSameThread != nullptr) return nullptr;
    // Doubled, but not past what the page has still to deliver: a page queued whole would
    // otherwise hold twice its size.
    finishSipProcessData.setGrowthCeiling(untakenOutput());
    if (!finishSipProcessData.reserve(length)) return nullptr;
    outputRoom_ = finishSipProcessData.reservedRoom();
    if (outputRoom_ == nullptr) finishSipProcessData.reserve(0);
    return outputRoom_;
}

bool Job::sipCallbackPassesRows() {
    std::lock_guard lock(mSipProcess->monitorLock());
    // A data source takes every block as data of its own.
    passingRows_ = rowsPassable_ && delegateInSameThread == nullptr;
    return passingRows_;
}

bool Job::sipCallbackReturnFinishData_withLength(const std::uint8_t* data, std::uint64_t length) {
    std::lock_guard lock(mSipProcess->monitorLock());
    // The row was passed in the input queue when the run took it.
    if (passingRows_) return true;
    if (delegateInSameThread != nullptr) {
        return delegateInSameThread->sipSendFinishData(
            std::vector<std::uint8_t>(data, data + length));
    }
    // A caller waiting for output has taken all there was: only the first block wakes it.
    const bool callerMayWait = finishSipProcessData.size() == 0;
    if (data != nullptr && data == outputRoom_) {
        finishSipProcessData.commitReserved(length);
    } else {
        finishSipProcessData.setGrowthCeiling(untakenOutput());
        if (!finishSipProcessData.append(data, length)) throw std::bad_alloc();
    }
    outputRoom_ = nullptr;
    if (callerMayWait) noteOutput();
    return true;
}

std::optional<std::vector<std::uint8_t>> Job::getDataOutFromSIP() {
    std::vector<std::uint8_t> out;
    if (!appendDataOutFromSIP(out)) return std::nullopt;
    return out;
}

bool Job::appendDataOutFromSIP(std::vector<std::uint8_t>& to) {
    if (hasError() != 0) {
        MRV_LOG_ERROR(kHasErrorLine);
        return false;
    }
    if (!mImageInfor_->writeImage_Path().empty()) return false;
    // The output bytes stay in their queue's ring, kept from the run's appends and the pushes,
    // while they are copied out without the lock.
    std::lock_guard oneTaker(takeLock_);
    std::span<const std::uint8_t> first, second;
    MRVSIPByteQueue* from = nullptr;
    {
        std::lock_guard lock(mSipProcess->monitorLock());
        from = passingRows_ ? &waitingForSipProcessData : &finishSipProcessData;
        const std::uint64_t ready = passingRows_ ? from->passed() : from->size();
        if (mToICA_CurrentByteNum >= mToICA_TotalByteNumExpect || ready == 0) return false;
        mToICA_CurrentByteNum += ready;
        if (passingRows_) {
            from->takePassed(first, second);
        } else {
            from->takeAll(first, second);
        }
    }
    to.reserve(to.size() + first.size() + second.size());
    to.insert(to.end(), first.begin(), first.end());
    to.insert(to.end(), second.begin(), second.end());
    std::lock_guard lock(mSipProcess->monitorLock());
    from->giveBack();
    return true;
}

bool Job::runFinished() {
    if (!mSipProcess->checkIf_SIP_ProcessFinished()) return false;
    std::lock_guard lock(mSipProcess->monitorLock());
    return runsPending_ == 0;
}

bool Job::isSIPProcessDone() {
    if (hasError() != 0) {
        MRV_LOG_ERROR(kHasErrorLine);
        return true;
    }
    {
        std::lock_guard lock(mSipProcess->monitorLock());
        if (delegateInSameThread == nullptr) {
            if (mUserRequestCancel) return true;
            if (mImageInfor_->writeImage_Path().empty() &&
                mToICA_CurrentByteNum < mToICA_TotalByteNumExpect) {
                return false;
            }
        }
    }
    // All output taken is not enough: the run's closing check may still fail the page, and a
    // caller that sees done reads hasError() next.
    return runFinished();
}

double Job::getProgressValue() {
    if (!mSipProcess || !mImageInfor_ || mImageInfor_->inHeight() == 0) return 1.0;
    std::lock_guard lock(mSipProcess->monitorLock());
    const double progress =
        static_cast<double>(processedRowNum) / static_cast<double>(mImageInfor_->inHeight());
    return progress > 1.0 ? 1.0 : progress;
}

void Job::requestCancelSIP() {
    if (!mSipProcess) return;
    {
        // Both flags at once: a run stopped by the job's flag must see a cancel, not a failure.
        std::lock_guard lock(mSipProcess->monitorLock());
        mUserRequestCancel = true;
        mSipProcess->markCancelled();
        noteChange();
    }
    mSipProcess->requestCancelSIP();
    // A run still waiting on the global queue would start on a job that has gone.
    std::unique_lock lock(mSipProcess->monitorLock());
    while (runsPending_ != 0) waitForChange(lock);
}

void Job::runPipeline() {
    mSipProcess->Thread_SIP_BackGround_withImageInfo_withProcessActionList(mImageInfor_.get(),
                                                                           mEngineActionList_);
    std::lock_guard lock(mSipProcess->monitorLock());
    runEnded_ = true;
    noteChange();
}

void Job::activateSIP_BackGround() {
    if (!mSipProcess) return;
    {
        std::lock_guard lock(mSipProcess->monitorLock());
        ++runsPending_;
    }
    platform::dispatch::async([this] {
        runPipeline();
        std::lock_guard lock(mSipProcess->monitorLock());
        --runsPending_;
        noteChange();
    });
}

void Job::runSIP_InCurrentThread() {
    if (mSipProcess) runPipeline();
}

void Job::logDebug(const std::string& text) { logError(text); }

void Job::logError(const std::string& text) { mrv_sip_log::errorLine(__LINE__, text); }

std::optional<std::string> Job::getDumpFilePathForImageProcessing() {
    return mrv_sip_log::dumpFilePathBase();
}

bool comKorvalenNdLoomfieldScannerMRVSIPWrapper::mergeTiffFiles(
    const std::vector<std::string>& paths) {
    return mSipProcess && mSipProcess->mergeTiffFiles_withImageInfo(paths, mImageInfor_.get());
}
