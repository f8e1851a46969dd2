// One page through image processing: the device module creates a job with the page's
// parameters and action list, pushes device rows in, runs the pipeline on the global queue or on
// its own thread, and takes processed rows out (or lets the pipeline write a file).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "FWKImageProcess/MRVSIPDelegates.h"
#include "FWKImageProcess/MRVSIPByteQueue.h"
#include "FWKImageProcess/MRVSIPParams.h"
#include "FWKImageProcess/MRVSIPRotation.h"
#include "FWKImageProcess/MRVSIPRotationFile.h"
#include "FWKImageProcess/MRVScnImgPrcs.h"

class comKorvalenNdLoomfieldScannerMRVSIPWrapper : public MRVScnImgPrcsDelegate,
                                                   public MRVLIPLogDelegate {
public:
    // Error codes of hasError().
    static constexpr std::int16_t kMemoryUnavailable = -152;
    static constexpr std::int16_t kBadParameters = -50;
    static constexpr std::int16_t kInputEnded = -19;
    static constexpr std::int16_t kRotationFileIncomplete = -34;
    // A push waits while this much input is queued.
    static constexpr std::uint64_t kInputQueueLimit = 0x600000;

    using Params = comKorvalenNdLoomfieldScannerMRVSIPParams;

    // initWithImageInfor:withProcessActionList:. Never fails: problems become the error code.
    comKorvalenNdLoomfieldScannerMRVSIPWrapper(std::shared_ptr<const Params> imageInfor,
                                               std::vector<std::int64_t> actionList);
    // Cancels, waits for a queued or active run, removes the rotation file.
    ~comKorvalenNdLoomfieldScannerMRVSIPWrapper() override;
    comKorvalenNdLoomfieldScannerMRVSIPWrapper(const comKorvalenNdLoomfieldScannerMRVSIPWrapper&) =
        delete;
    comKorvalenNdLoomfieldScannerMRVSIPWrapper& operator=(
        const comKorvalenNdLoomfieldScannerMRVSIPWrapper&) = delete;

    // May wait while the input queue is full, until the run takes rows, ends, fails or is
    // cancelled.
    void sendDataInToSIP_ofSize(const std::uint8_t* data, std::uint64_t length);
    void informDeviceReach_STATUS_IMAGE_END();
    void activateSIP_BackGround();
    void runSIP_InCurrentThread();
    // All finished output collected so far (memory output only), or none.
    std::optional<std::vector<std::uint8_t>> getDataOutFromSIP();
    // The same output appended to `to`, for a caller that gathers rows in a buffer of its own;
    // false where getDataOutFromSIP answers none.
    bool appendDataOutFromSIP(std::vector<std::uint8_t>& to);
    bool isSIPProcessDone();
    // Counts the job's changes (rows handed out, the run's end, a failure): a caller reads the
    // count, looks at the job, then waits for a change after it without missing one meanwhile.
    std::uint64_t changeCount();
    // Returns once the count differs from `seen`, or after `limit`.
    void waitForChangeAfter(std::uint64_t seen, std::chrono::steady_clock::duration limit);
    double getProgressValue();
    std::int16_t hasError();
    void setHasError(std::int16_t code);
    void requestCancelSIP();
    // For a job of its own, made with the merged file's parameters and never run.
    bool mergeTiffFiles(const std::vector<std::string>& paths);
    // Not owned; set before the run.
    void setDelegateInSameThread(MRVSIPDelegateSource* source);

    const std::shared_ptr<const Params>& mImageInfor() const { return mImageInfor_; }
    const std::vector<std::int64_t>& mEngineActionList() const { return mEngineActionList_; }
    // Bytes of input queued and not yet handed to the pipeline.
    std::uint64_t waitingForSipProcessDataSize();
    // Path of the rotation file, empty while there is none.
    std::string rotateFilePath();

    // MRVScnImgPrcsDelegate
    bool sipCallbackRequestDataOutSize_outPtr(std::uint64_t* size,
                                              const std::uint8_t** data) override;
    bool sipCallbackReturnFinishData_withLength(const std::uint8_t* data,
                                                std::uint64_t length) override;
    std::uint8_t* sipCallbackOutputRoom(std::uint64_t length) override;
    bool sipCallbackPassesRows() override;
    // MRVLIPLogDelegate: both kinds of text are written as error lines.
    void logDebug(const std::string& text) override;
    void logError(const std::string& text) override;
    std::optional<std::string> getDumpFilePathForImageProcessing() override;

private:
    bool acceptParameters();
    bool queueInput(const std::uint8_t* data, std::uint64_t length);
    void writeRotationFile(const std::uint8_t* data, std::uint64_t length);
    enum class Wait { Go, Stop };
    Wait waitForInput(bool (comKorvalenNdLoomfieldScannerMRVSIPWrapper::*ready)() const);
    bool rowQueued() const;
    bool pageStored() const;
    void waitForChange(std::unique_lock<std::recursive_mutex>& lock);
    void noteChange();
    // Output was added: a change for the waits of callers, not for a waiting push.
    void noteOutput();
    bool nextQueuedRow(std::uint64_t* size, const std::uint8_t** data);
    const std::uint8_t* passRow();
    bool nextRotatedRow(std::uint64_t* size, const std::uint8_t** data);
    bool handRow(const std::uint8_t* row, std::uint64_t* size, const std::uint8_t** data);
    bool runFinished();
    std::uint64_t untakenOutput() const;
    void runPipeline();

    std::unique_ptr<MRVScnImgPrcs> mSipProcess;
    MRVSIPByteQueue waitingForSipProcessData;
    bool pushing_ = false;  // a push copies into the queue outside the lock
    MRVSIPByteQueue finishSipProcessData;
    // Output in memory of rows that leave unchanged (no actions, no turn): the rows may stay in
    // the input queue as their own output. Whether a run passes them so is under the lock.
    bool rowsPassable_ = false;
    bool passingRows_ = false;
    std::uint8_t* outputRoom_ = nullptr;  // where the run produces its next block
    std::mutex takeLock_;                 // one take at a time
    std::uint64_t mToICA_CurrentByteNum = 0;
    std::uint64_t mToICA_TotalByteNumExpect = 0;
    std::unique_ptr<std::uint8_t[]> tempBufferForOneRowForInput;
    bool mDeviceReachImageEnd = false;
    std::int32_t processedRowNum = 0;
    bool mUserRequestCancel = false;
    std::int16_t mHasError = 0;
    MRVSIPDelegateSource* delegateInSameThread = nullptr;
    std::vector<std::int64_t> mEngineActionList_;
    std::shared_ptr<const Params> mImageInfor_;
    MRVSIPDerivedSizes sizes_;
    std::unique_ptr<MRVSIPRotationFile> rotateFile;
    std::uint64_t rotateFileSize = 0;
    const std::uint8_t* rotateFileDataMap = nullptr;
    std::unique_ptr<MRVSIPRotation> rotation_;
    // Runs queued on the global queue and not yet ended; the job is busy from the queuing on.
    int runsPending_ = 0;
    bool runEnded_ = false;
    // Wakes the waits of the other thread when the queue or a flag changes (under the lock);
    // a push waits apart, so that output handed out leaves it asleep.
    std::condition_variable_any changed_;
    std::condition_variable_any pusherWake_;
    std::uint64_t changes_ = 0;  // under the monitor lock
};
