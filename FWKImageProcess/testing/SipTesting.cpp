/*
 * Builds repeatable pages and parameters, feeds them to a job or a driver, and collects what comes
 * back. A page can be pushed in from outside with pushInPieces and read with drainOutput, pulled
 * by the job through PageSource, or served row by row to a driver by RowServer. Both of these keep
 * a position that moves forward only, so an object serves its page once. ErrorLines and
 * ScratchTmpDir change process-wide state, the system log and TMPDIR, and undo it when destroyed,
 * so they must outlive the code that relies on them.
 */
#include "FWKImageProcess/testing/SipTesting.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace sip_testing {

// The standard fixes the sequence of mt19937, so a seed gives the same page on every platform.
// Each byte is the low eight bits of one draw.
std::vector<std::uint8_t> randomBytes(std::size_t n, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> bytes(n);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
    return bytes;
}

// Only the page's shape is set. Tests that write files add the file type, path and resolution
// themselves.
std::shared_ptr<Params> pageParams(std::uint64_t width, std::uint64_t height,
                                   std::uint16_t channels) {
    auto p = std::make_shared<Params>();
    p->setInWidth(width);
    p->setInHeight(height);
    p->setOutWidth(width);
    p->setOutHeight(height);
    p->setBitsPerChannel(8);
    p->setChannelNumber(channels);
    p->setColorType(channels == 3 ? 4 : 1);
    return p;
}

bool drainOutput(Job& job, std::vector<std::uint8_t>& out, int timeoutSeconds) {
    // The steady clock does not jump when the system time is changed, so the timeout keeps its
    // length.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    while (!job.isSIPProcessDone()) {
        if (auto piece = job.getDataOutFromSIP()) {
            out.insert(out.end(), piece->begin(), piece->end());
        } else {
            // Sleeps only when nothing was ready, so waiting blocks are taken without delay.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Checked on every pass, also while data is flowing, so a job that never stops producing
        // still times out.
        if (std::chrono::steady_clock::now() > deadline) return false;
    }
    return true;
}

void pushInPieces(Job& job, const std::vector<std::uint8_t>& page, std::size_t maxPiece,
                  std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::size_t at = 0;
    while (at < page.size()) {
        // Sizes spread evenly over the powers of two, so single bytes and huge pushes both occur.
        const std::size_t scale = std::size_t{1} << (rng() % 24);
        // With a scale of 8 the wanted size is 8 to 15 bytes; with a scale of 1 it is exactly 1.
        // The cap comes last, and maxPiece must be at least 1, as a size of 0 would never move the
        // loop forward.
        const std::size_t wanted = std::min(maxPiece, scale + rng() % scale);
        const std::size_t n = std::min(wanted, page.size() - at);
        job.sendDataInToSIP_ofSize(page.data() + at, n);
        at += n;
    }
}

PageSource::PageSource(Job& job, std::vector<std::uint8_t> page, std::size_t piece)
    : job_(job), page_(std::move(page)), piece_(piece) {}

bool PageSource::sipRequestMoreInputData() {
    // The limits are compared between pieces, so the last piece can pass them. With pieces of 100
    // and refuseAfter at 250, requests at 0, 100 and 200 are served and the one at 300 is refused.
    // This test comes first, so a refusal wins over a throw.
    if (given_ >= refuseAfter || given_ >= page_.size()) return false;
    if (given_ >= throwAfter) throw std::runtime_error("device gone");
    const std::size_t n = std::min(piece_, page_.size() - given_);
    job_.sendDataInToSIP_ofSize(page_.data() + given_, n);
    given_ += n;
    return true;
}

bool PageSource::sipSendFinishData(const std::vector<std::uint8_t>& data) {
    // The block is stored even when the answer is false, so a test can see what was offered at the
    // refusal.
    output.insert(output.end(), data.begin(), data.end());
    return acceptOutput;
}

RowServer::RowServer(std::vector<std::uint8_t> page, std::uint64_t rowBytes, std::uint64_t rows)
    : page_(std::move(page)), rowBytes_(rowBytes), rows_(rows) {}

bool RowServer::sipCallbackRequestDataOutSize_outPtr(std::uint64_t* size,
                                                     const std::uint8_t** data) {
    // The count of served requests is also the index of the next row. Past the last row neither
    // the count nor the two outputs change. The pointer handed out refers to this object's own
    // page, which must hold rows x rowBytes bytes.
    if (requests >= rows_) return false;
    *size = rowBytes_;
    *data = page_.data() + requests * rowBytes_;
    ++requests;
    return true;
}

bool RowServer::sipCallbackReturnFinishData_withLength(const std::uint8_t* data,
                                                       std::uint64_t length) {
    output.insert(output.end(), data, data + length);
    return true;
}

ErrorLines::ErrorLines() { platform::setSystemLogForTesting(&log_); }
// The log is taken out before the member it points to is destroyed.
ErrorLines::~ErrorLines() { platform::setSystemLogForTesting(nullptr); }

bool ErrorLines::contains(const std::string& text) const {
    return std::any_of(log_.entries().begin(), log_.entries().end(),
                       [&](const auto& e) { return e.text.find(text) != std::string::npos; });
}

ScratchTmpDir::ScratchTmpDir() {
    // A writable array, because mkdtemp replaces the six X characters in place.
    char pattern[] = "/tmp/sip-test-XXXXXX";
    if (::mkdtemp(pattern) != nullptr) path_ = pattern;
    if (const char* saved = std::getenv("TMPDIR")) {
        // Copied into a string because the following setenv may invalidate the pointer from
        // getenv.
        saved_ = saved;
        hadSaved_ = true;
    }
    ::setenv("TMPDIR", path_.c_str(), 1);
}

ScratchTmpDir::~ScratchTmpDir() {
    // The flag separates a TMPDIR that was unset from one that was set but empty, and each is
    // restored as it was.
    if (hadSaved_) {
        ::setenv("TMPDIR", saved_.c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }
    // The error code overload reports a failed removal without throwing, since an exception
    // leaving a destructor would end the process.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string ScratchTmpDir::privateFolder() const {
    return path_ + "/mfp-" + std::to_string(::getuid());
}

}  // namespace sip_testing
