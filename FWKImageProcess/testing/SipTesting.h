// Test support: pages, parameters, a data source that feeds a job from inside its requests,
// a driver delegate that serves a page row by row, and a capture of the error lines.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "FWKImageProcess/MRVSIPWrapper.h"
#include "platform/syslog/SystemLog.h"

namespace sip_testing {

using Job = comKorvalenNdLoomfieldScannerMRVSIPWrapper;
using Params = comKorvalenNdLoomfieldScannerMRVSIPParams;

std::vector<std::uint8_t> randomBytes(std::size_t n, std::uint32_t seed);

// A page of width x height 8-bit pixels of `channels` samples, out size = in size.
std::shared_ptr<Params> pageParams(std::uint64_t width, std::uint64_t height,
                                   std::uint16_t channels);

// Takes output until the job is done (or the deadline passes); false on timeout.
bool drainOutput(Job& job, std::vector<std::uint8_t>& out, int timeoutSeconds = 60);

// Pushes `page` into the job in pieces of random size, 1 to maxPiece bytes.
void pushInPieces(Job& job, const std::vector<std::uint8_t>& page, std::size_t maxPiece,
                  std::uint32_t seed);

// A data source for runs on the caller's thread: each request pushes the next `piece` bytes;
// after `refuseAfter` bytes it answers false. Finished blocks are collected.
class PageSource : public MRVSIPDelegateSource {
public:
    PageSource(Job& job, std::vector<std::uint8_t> page, std::size_t piece);
    bool sipRequestMoreInputData() override;
    bool sipSendFinishData(const std::vector<std::uint8_t>& data) override;

    std::size_t refuseAfter = SIZE_MAX;
    bool acceptOutput = true;
    // Throws instead of pushing once this many bytes were given.
    std::size_t throwAfter = SIZE_MAX;
    std::vector<std::uint8_t> output;

private:
    Job& job_;
    std::vector<std::uint8_t> page_;
    std::size_t piece_;
    std::size_t given_ = 0;
};

// The job's side of the driver for driver-only tests: serves `rows` rows of a page, then says
// no more; collects the output.
class RowServer : public MRVScnImgPrcsDelegate, public MRVLIPLogDelegate {
public:
    RowServer(std::vector<std::uint8_t> page, std::uint64_t rowBytes, std::uint64_t rows);
    bool sipCallbackRequestDataOutSize_outPtr(std::uint64_t* size,
                                              const std::uint8_t** data) override;
    bool sipCallbackReturnFinishData_withLength(const std::uint8_t* data,
                                                std::uint64_t length) override;
    void logDebug(const std::string& text) override { errors.push_back(text); }
    void logError(const std::string& text) override { errors.push_back(text); }
    std::optional<std::string> getDumpFilePathForImageProcessing() override { return {}; }

    std::uint64_t requests = 0;
    std::vector<std::uint8_t> output;
    std::vector<std::string> errors;

private:
    std::vector<std::uint8_t> page_;
    std::uint64_t rowBytes_;
    std::uint64_t rows_;
};

// Installs a recording system log (error lines reach it) for the life of the object.
class ErrorLines {
public:
    ErrorLines();
    ~ErrorLines();
    // Whether any line recorded so far contains the text.
    bool contains(const std::string& text) const;

private:
    platform::RecordingSystemLog log_;
};

// A fresh TMPDIR for the life of the object, so rotation files start at rotateTmp_0.
class ScratchTmpDir {
public:
    ScratchTmpDir();
    ~ScratchTmpDir();
    const std::string& path() const { return path_; }
    // The private folder inside it.
    std::string privateFolder() const;

private:
    std::string path_;
    std::string saved_;
    bool hadSaved_ = false;
};

}  // namespace sip_testing
