/*
 * Runs one page through an image-library chain on the calling thread: a memory source asks the
 * delegate for rows, each action adds an engine, and the last engine is pulled block by block to
 * the delegate or into a file. A Run holds what one run creates, and endRun frees it after
 * success, failure or exception alike. Failures are logged and kept as an error code instead of
 * being returned to the caller. The busy flag, cancel flag and error code are shared between
 * threads under one recursive lock; cancelling sets its flag, which the pull loops check between
 * blocks, and waits until busy clears.
 */
#include "FWKImageProcess/MRVScnImgPrcs.h"

#include <exception>

#include "FWKImageProcess/MRVLIPManager.h"
#include "kel/src/core/memory/public/kel_readmemory.h"
#include "kel/src/framework/base/public/kel_colortype.h"
#include "kel/src/framework/base/public/kel_datatype.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"
#include "kel/src/framework/io/public/kel_stream.h"

namespace {

using RunManager = MRVLIPManager;

constexpr unsigned int kStatusErrorBit = 0x80000000u;

}  // namespace

// The raw pointers have no destructor to release them: endRun does it by hand and uses null to
// tell what was never made.
struct MRVScnImgPrcs::Run {
    std::unique_ptr<RunManager> manager;
    // Optional because the header is constructed from the manager, which has to exist first.
    std::optional<kel::KEL_Header> header;
    kel::KEL_Engine* last = nullptr;
    kel::KEL_OutputStorage* storage = nullptr;
    kel::KEL_SrcBuffer* reader = nullptr;
    unsigned char* block = nullptr;
    MRVEngineActionList actions;
};

MRVScnImgPrcs::MRVScnImgPrcs(MRVScnImgPrcsDelegate* delegate, MRVLIPLogDelegate* logDelegate)
    : delegate_(delegate), logDelegate_(logDelegate) {}

MRVScnImgPrcs::~MRVScnImgPrcs() { requestCancelSIP(); }

void MRVScnImgPrcs::logError(const std::string& text) {
    if (logDelegate_ != nullptr) logDelegate_->logError(text);
}

// Failures reported here share the code -50, so only the log text tells them apart.
void MRVScnImgPrcs::fail(const char* message) {
    logError(message);
    setHasError(kPipelineFailed);
}

bool MRVScnImgPrcs::cancelled() {
    std::lock_guard lock(monitor_);
    return mUserRequestCancel;
}

std::int16_t MRVScnImgPrcs::hasError() {
    std::lock_guard lock(monitor_);
    return mHasError;
}

void MRVScnImgPrcs::setHasError(std::int16_t code) {
    std::lock_guard lock(monitor_);
    mHasError = code;
}

// An error counts as finished even while the run is still tearing down, so true does not prove
// that the run has ended. Only the wait in requestCancelSIP gives that.
bool MRVScnImgPrcs::checkIf_SIP_ProcessFinished() {
    if (hasError() != 0) {
        logError("\n MRVLIPWrapper has ERROR");
        return true;
    }
    std::lock_guard lock(monitor_);
    return !mSipProcessIsBusy;
}

void MRVScnImgPrcs::markCancelled() {
    std::lock_guard lock(monitor_);
    mUserRequestCancel = true;
}

// Must not be called with the monitor lock held or from the run's own thread, such as inside a
// delegate callback. The wait gives up one level of the recursive lock, so an outer hold would
// keep endRun from clearing the busy flag. Without an active run it returns at once.
void MRVScnImgPrcs::requestCancelSIP() {
    markCancelled();
    std::unique_lock lock(monitor_);
    runEnded_.wait(lock, [this] { return !mSipProcessIsBusy; });
}

const kel::KEL_ColorType* MRVScnImgPrcs::colorTypeOfCode(std::int32_t code) {
    using kel::KEL_ColorType;
    // The code is the index: 1 is gray, 4 is s_rgb, 12 is cmyk. Entries must keep their places,
    // and codes outside 0 to 12 give unknown().
    static const KEL_ColorType* const byCode[] = {
        KEL_ColorType::none(),    KEL_ColorType::gray(),  KEL_ColorType::gray_reverse(),
        KEL_ColorType::lstar(),   KEL_ColorType::s_rgb(), KEL_ColorType::adobe_rgb(),
        KEL_ColorType::ycbcr(),   KEL_ColorType::hsl(),   KEL_ColorType::icc_lab(),
        KEL_ColorType::itu_lab(), KEL_ColorType::xyz(),   KEL_ColorType::cmy(),
        KEL_ColorType::cmyk()};
    if (code < 0 || code >= static_cast<std::int32_t>(std::size(byCode))) {
        return KEL_ColorType::unknown();
    }
    return byCode[code];
}

void MRVScnImgPrcs::setSIPHeader_withImageInfor(kel::KEL_Header* header,
                                                const MRVLIPParams* imageInfo) {
    // With a null imageInfo the header stays as constructed; the run stops soon after because no
    // sizes can be derived.
    if (header == nullptr || imageInfo == nullptr) return;
    header->width = imageInfo->inWidth();
    header->height = imageInfo->inHeight();
    header->data_type(kel::KEL_DataType::u_integer_id);
    header->bits = imageInfo->bitsPerChannel();
    header->channels = imageInfo->channelNumber();
    header->color_type(colorTypeOfCode(imageInfo->colorType()));
}

// Static so that the library can call it as a plain function; the driver comes back through
// user_data. passRows calls it the same way, so both paths share the null check and the exception
// barrier.
bool MRVScnImgPrcs::sourceCallback(void* record) {
    auto* info = static_cast<kel::KEL_ReadMemoryCallbackInfo*>(record);
    auto* self = static_cast<MRVScnImgPrcs*>(info->user_data);
    if (self->delegate_ == nullptr) return false;
    // The image library is not built to be unwound: a throwing input ends the page here.
    try {
        return self->delegate_->sipCallbackRequestDataOutSize_outPtr(&info->size, &info->data);
    } catch (const std::exception& e) {
        self->fail((std::string("Error: exception ") + e.what()).c_str());
    } catch (...) {
        self->fail("Error: exception (unknown)");
    }
    return false;
}

void MRVScnImgPrcs::Thread_SIP_BackGround_withImageInfo_withProcessActionList(
    const MRVLIPParams* imageInfo, const std::vector<std::int64_t>& actionList) {
    {
        // Set before any other work, so that a cancel request arriving from here on waits for
        // endRun.
        std::lock_guard lock(monitor_);
        mSipProcessIsBusy = true;
    }
    Run run;
    try {
        run.manager = std::make_unique<RunManager>();
        run.header.emplace(*run.manager);
        setSIPHeader_withImageInfor(&*run.header, imageInfo);
        const auto sizes = imageInfo != nullptr ? MRVSIPDerivedSizes::of(*imageInfo) : std::nullopt;
        if (!sizes) {
            fail("\n ERROR kelEng == nil");
        } else if (buildChain(run, *imageInfo, actionList)) {
            const bool complete = imageInfo->writeImage_Path().empty()
                                      ? pullToMemory(run, *sizes)
                                      : pullToFile(run, *imageInfo);
            // A chain that ran dry or failed inside the library must not pass for a finished page.
            const bool libraryFailed = (run.manager->status().ext_code() & kStatusErrorBit) != 0;
            // A cancelled page is incomplete on purpose and gets no error code. An error already
            // set has been logged, so no second message follows.
            if ((libraryFailed || !complete) && !cancelled() && hasError() == 0) {
                fail("\n ERROR image pipeline ended before the page was complete");
            }
        }
    } catch (const std::exception& e) {
        fail((std::string("Error: exception ") + e.what()).c_str());
    } catch (...) {
        fail("Error: exception (unknown)");
    }
    // Outside the try, so it also runs after a caught exception. Skipping it would leave the busy
    // flag set and block requestCancelSIP and the destructor for good.
    endRun(run);
}

bool MRVScnImgPrcs::buildChain(Run& run, const MRVLIPParams& imageInfo,
                               const std::vector<std::int64_t>& actionList) {
    kel::KEL_ReadMemory source(*run.manager);
    // No pixel data is passed here: the source gets its rows through sourceCallback, with this
    // driver as user data.
    run.last =
        source.engine(*run.header, nullptr, 0, nullptr, &MRVScnImgPrcs::sourceCallback, this);
    if (run.last == nullptr) {
        fail("\n ERROR kelEng == nil");
        return false;
    }
    auto actions =
        createEngineActionArrayWithImageInfor_withProcessActionList(&imageInfo, actionList);
    if (!actions) {
        fail("\n ERROR createEngineActionArrayWithImageInfor return nil");
        return false;
    }
    // The run keeps the action objects until endRun, so they outlive the pulling of the engines
    // they register.
    run.actions = std::move(*actions);
    // Each action takes the engine so far and returns the new end of the chain, so list order is
    // processing order. An empty list leaves the source itself as the last engine.
    for (auto& action : run.actions) {
        const auto dumpBase = logDelegate_ != nullptr
                                  ? logDelegate_->getDumpFilePathForImageProcessing()
                                  : std::nullopt;
        action->setDumpFilePathPrefix(dumpBase.value_or(std::string()));
        run.last = action->registerEngine_Manager(run.last, run.manager.get());
        if (run.last == nullptr) {
            fail("\n ERROR kelEng == nil (invalid MRVLIPEngineAction)");
            return false;
        }
    }
    return true;
}

// True does not mean success. Refusals have already gone through fail, and returning true merely
// keeps the caller from treating them as an incomplete page.
bool MRVScnImgPrcs::pullToFile(Run& run, const MRVLIPParams& imageInfo) {
    run.storage = createOutputStorage_withImageInfo(&imageInfo, run.manager.get());
    if (run.storage == nullptr) {
        fail("\n ERROR fileOutputStorage == nil (invalid KEL_OutputStorage)");
        return true;
    }
    kel::KEL_Engine* writer =
        createEngineForWritingFile_withImageInfo_with_CurrentEngine_with_outfileStorage_with_kelManager(
            &imageInfo, run.last, run.storage, run.manager.get());
    if (writer == nullptr) {
        fail("\n ERROR kelEng == nil (invalid)");
        return true;
    }
    while (writer->execute()) {
        if (cancelled()) break;
    }
    // Completeness of a file shows in the library's status.
    return true;
}

bool MRVScnImgPrcs::pullToMemory(Run& run, const MRVSIPDerivedSizes& sizes) {
    run.reader = run.last->src_buffer();
    if (run.reader == nullptr) {
        fail("\n Error when create KEL_SrcBuffer");
        return true;
    }
    // Blocks are one output row long. The allocation below uses the size the reader reports
    // afterwards, not the size asked for.
    if (!run.reader->block_bytes(sizes.outputRowBytes)) {
        fail("\n Error");
        return true;
    }
    run.block = static_cast<unsigned char*>(run.manager->allocate(run.reader->block_bytes()));
    if (run.block == nullptr) {
        fail("\n KEL_MALLOC Error");
        return true;
    }
    // The shortcut is for an empty action list only, as it skips the engine chain. The reader and
    // block made above stay unused and are freed by endRun.
    if (run.actions.empty() && delegate_ != nullptr && delegate_->sipCallbackPassesRows()) {
        return passRows(run.header->height, sizes);
    }
    std::uint64_t delivered = 0;
    for (;;) {
        unsigned long length = 0;
        // The chain produces straight into the delegate's room where it offers one.
        std::uint8_t* room = delegate_ != nullptr
                                 ? delegate_->sipCallbackOutputRoom(run.reader->block_bytes())
                                 : nullptr;
        unsigned char* block = room != nullptr ? room : run.block;
        // A release with no block held is itself an error in the library: only after a get.
        if (!run.reader->get(block, &length)) break;
        // The block is still read after this release, so its bytes have to be in our own memory or
        // the delegate's room by now.
        run.reader->release();
        delivered += length;
        if (!handOutBlock(block, length)) break;
    }
    // A short count marks the page incomplete: with 300 bytes expected, a source that ends after
    // 200 gives false. Bytes are counted before they are handed out, so a block lost to a throwing
    // delegate still counts.
    return delivered >= sizes.expectedOutputBytes;
}

// Without actions each row the source gives is the next block, as the chain would produce it
// from the source's copy. Like the chain, a source that runs dry or gives no bytes before the
// last row leaves the page incomplete.
bool MRVScnImgPrcs::passRows(std::uint64_t rows, const MRVSIPDerivedSizes& sizes) {
    std::uint64_t delivered = 0;
    for (std::uint64_t row = 0; row < rows; ++row) {
        kel::KEL_ReadMemoryCallbackInfo record;
        record.user_data = this;
        if (!sourceCallback(&record) || record.data == nullptr || record.size == 0) return false;
        delivered += record.size;
        if (!handOutBlock(record.data, record.size)) break;
    }
    return delivered >= sizes.expectedOutputBytes;
}

// Under the lock, so the job's output queue is appended and emptied under one lock. A throwing
// delegate loses that block only.
bool MRVScnImgPrcs::handOutBlock(const std::uint8_t* block, std::uint64_t length) {
    std::lock_guard lock(monitor_);
    try {
        if (delegate_ == nullptr ||
            !delegate_->sipCallbackReturnFinishData_withLength(block, length)) {
            // A refusal by the delegate is turned into a cancel, so the run ends early without an
            // error code.
            mUserRequestCancel = true;
            return false;
        }
    } catch (const std::exception& e) {
        logError(std::string("Error: exception ") + e.what());
        return true;
    } catch (...) {
        logError("Error: exception (unknown)");
        return true;
    }
    return !mUserRequestCancel;
}

// Library objects go before the manager they came from. A run that failed early has nulls here,
// and a block exists only if a manager does.
void MRVScnImgPrcs::endRun(Run& run) {
    run.header.reset();
    if (run.storage != nullptr) run.storage->destroy();
    if (run.block != nullptr) run.manager->deallocate(run.block);
    if (run.reader != nullptr) run.reader->destroy();
    run.actions.clear();
    if (run.manager) run.manager->clear();
    {
        // Notifying under the lock keeps a waiting destructor from going on, and destroying the
        // condition variable, before notify_all has returned.
        std::lock_guard lock(monitor_);
        mSipProcessIsBusy = false;
        runEnded_.notify_all();
    }
    // Once busy is cleared the driver itself may be gone, so no member may be touched from here
    // on. The run is a local of the calling method and still valid.
    run.manager.reset();
}
