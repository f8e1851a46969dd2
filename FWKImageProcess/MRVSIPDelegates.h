// The three parties an image-processing job talks to.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The job as the pipeline driver sees it: input one row at a time, finished output in blocks.
class MRVScnImgPrcsDelegate {
public:
    virtual ~MRVScnImgPrcsDelegate() = default;
    // The next input row; false when no further input will come.
    virtual bool sipCallbackRequestDataOutSize_outPtr(std::uint64_t* size,
                                                      const std::uint8_t** data) = 0;
    // One block of finished output; false stops the run like a cancel.
    virtual bool sipCallbackReturnFinishData_withLength(const std::uint8_t* data,
                                                        std::uint64_t length) = 0;
    // Where the next block of `length` bytes may be produced in place, so that handing it over
    // copies nothing; null when the delegate has no such room and takes a copy.
    virtual std::uint8_t* sipCallbackOutputRoom(std::uint64_t /*length*/) { return nullptr; }
    // Asked by a run whose chain has no actions: true when the delegate keeps each input row
    // where it lies as that row's finished block, so that the run hands the rows back as they
    // come instead of copying them through the chain.
    virtual bool sipCallbackPassesRows() { return false; }
};

// Where the pipeline's messages go, and the base path of debug dumps (none when dumps are off).
class MRVLIPLogDelegate {
public:
    virtual ~MRVLIPLogDelegate() = default;
    virtual void logDebug(const std::string& text) = 0;
    virtual void logError(const std::string& text) = 0;
    virtual std::optional<std::string> getDumpFilePathForImageProcessing() = 0;
};

// A data source that feeds a job run on its own thread: it pushes input from inside the
// request and takes each finished block instead of the job's output queue.
class MRVSIPDelegateSource {
public:
    virtual ~MRVSIPDelegateSource() = default;
    // Pushes more bytes into the job before answering true; false ends the page's input.
    virtual bool sipRequestMoreInputData() = 0;
    // false stops the run as a cancel would.
    virtual bool sipSendFinishData(const std::vector<std::uint8_t>& data) = 0;
};
