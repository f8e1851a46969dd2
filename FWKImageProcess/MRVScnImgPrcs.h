// The pipeline driver of one job: each run builds a fresh image-library manager and a pull chain
// from a memory source fed by the job, through one engine action per listed code, to a memory
// reader (or a file writer), pulls it and tears everything down. Its recursive monitor lock is
// the job's one lock.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "FWKImageProcess/MRVLIPEngineAction.h"
#include "FWKImageProcess/MRVSIPDelegates.h"
#include "FWKImageProcess/MRVSIPParams.h"

namespace kel {
class KEL_Header;
class KEL_OutputStorage;
class KEL_InputStorage;
class KEL_ColorType;
class KEL_Encode;
}  // namespace kel

using MRVEngineActionList = std::vector<std::unique_ptr<MRVLIPEngineAction>>;

class MRVScnImgPrcs {
public:
    static constexpr std::int16_t kPipelineFailed = -50;

    MRVScnImgPrcs(MRVScnImgPrcsDelegate* delegate, MRVLIPLogDelegate* logDelegate);
    // Cancels and waits, so a driver never goes while a run is active.
    ~MRVScnImgPrcs();
    MRVScnImgPrcs(const MRVScnImgPrcs&) = delete;
    MRVScnImgPrcs& operator=(const MRVScnImgPrcs&) = delete;

    // One complete run on the calling thread.
    void Thread_SIP_BackGround_withImageInfo_withProcessActionList(
        const MRVLIPParams* imageInfo, const std::vector<std::int64_t>& actionList);

    // One configured action per code, in order; none when any entry is refused.
    std::optional<MRVEngineActionList> createEngineActionArrayWithImageInfor_withProcessActionList(
        const MRVLIPParams* imageInfo, const std::vector<std::int64_t>& actionList);

    // The header of the input rows: size, samples, unsigned integer data, colour type.
    static void setSIPHeader_withImageInfor(kel::KEL_Header* header, const MRVLIPParams* imageInfo);
    static const kel::KEL_ColorType* colorTypeOfCode(std::int32_t code);

    bool checkIf_SIP_ProcessFinished();
    std::int16_t hasError();
    void setHasError(std::int16_t code);
    // Sets the cancel flag (kept for the driver's life) and waits until no run is active.
    void requestCancelSIP();
    // The cancel flag alone, for a job that sets its own flag under the same lock.
    void markCancelled();

    // File output: the storage on writeImage_Path for the file type, and the writer appended
    // to the chain's last engine (the page brought into the type's form and coded). Null after
    // a logged refusal.
    kel::KEL_OutputStorage* createOutputStorage_withImageInfo(const MRVLIPParams* imageInfo,
                                                              kel::KEL_Manager* manager);
    kel::KEL_Engine*
    createEngineForWritingFile_withImageInfo_with_CurrentEngine_with_outfileStorage_with_kelManager(
        const MRVLIPParams* imageInfo, kel::KEL_Engine* engine, kel::KEL_OutputStorage* storage,
        kel::KEL_Manager* manager);
    kel::KEL_Engine*
    createEngineForFile_Jpeg_withImageInfo_with_CurrentEngine_with_outfileStorage_with_kelManager(
        const MRVLIPParams* imageInfo, kel::KEL_Engine* engine, kel::KEL_OutputStorage* storage,
        kel::KEL_Manager* manager);
    kel::KEL_Engine*
    createEngineForFile_TiffCompressed_withImageInfo_with_CurrentEngine_with_outfileStorage_with_kelManager(
        const MRVLIPParams* imageInfo, kel::KEL_Engine* engine, kel::KEL_OutputStorage* storage,
        kel::KEL_Manager* manager);
    kel::KEL_Engine*
    createEngineForFile_TiffNoComp_withImageInfo_with_CurrentEngine_with_outfileStorage_with_kelManager(
        const MRVLIPParams* imageInfo, kel::KEL_Engine* engine, kel::KEL_OutputStorage* storage,
        kel::KEL_Manager* manager);
    kel::KEL_Engine*
    createEngineForFile_Pdf_withImageInfo_with_CurrentEngine_with_outfileStorage_with_kelManager(
        const MRVLIPParams* imageInfo, kel::KEL_Engine* engine, kel::KEL_OutputStorage* storage,
        kel::KEL_Manager* manager);
    kel::KEL_Engine*
    createEngineForFile_Kvd_withImageInfo_with_CurrentEngine_with_outfileStorage_with_kelManager(
        const MRVLIPParams* imageInfo, kel::KEL_Engine* engine, kel::KEL_OutputStorage* storage,
        kel::KEL_Manager* manager);

    // Page 0 of each TIFF file, in order, into one file of the parameters' type at
    // writeImage_Path; that file is replaced only when every page went in.
    bool mergeTiffFiles_withImageInfo(const std::vector<std::string>& paths,
                                      const MRVLIPParams* imageInfo);

    std::recursive_mutex& monitorLock() { return monitor_; }

private:
    struct Run;
    bool buildChain(Run& run, const MRVLIPParams& imageInfo,
                    const std::vector<std::int64_t>& actionList);
    bool pullToFile(Run& run, const MRVLIPParams& imageInfo);
    bool pullToMemory(Run& run, const MRVSIPDerivedSizes& sizes);
    bool passRows(std::uint64_t rows, const MRVSIPDerivedSizes& sizes);
    bool handOutBlock(const std::uint8_t* block, std::uint64_t length);
    void endRun(Run& run);
    void fail(const char* message);
    bool cancelled();
    void logError(const std::string& text);
    static bool sourceCallback(void* record);
    // Pixel type 0 binarised (and for PDF and KVD turned into gray_reverse), 2 into YCbCr.
    kel::KEL_Engine* pageForm(kel::KEL_Engine* engine, std::uint16_t pixelType, bool reverse,
                              kel::KEL_Manager& manager);
    // A PDF or KVD page in its stored form and its coder (MMR for black and white, else 4:2:2
    // JPEG); both null, the failure logged, when either cannot be made.
    struct DocumentPage {
        kel::KEL_Engine* page = nullptr;
        kel::KEL_Encode* encoder = nullptr;
    };
    DocumentPage documentPage(kel::KEL_Engine* engine, const MRVLIPParams& imageInfo,
                              kel::KEL_Manager& manager);
    bool mergePages(const std::vector<std::string>& paths, const MRVLIPParams& imageInfo,
                    kel::KEL_Manager& manager, kel::KEL_OutputStorage*& output,
                    kel::KEL_InputStorage*& input, std::string& part);

    std::recursive_mutex monitor_;
    std::condition_variable_any runEnded_;  // a run cleared mSipProcessIsBusy
    bool mUserRequestCancel = false;
    bool mSipProcessIsBusy = false;
    std::int16_t mHasError = 0;
    MRVScnImgPrcsDelegate* delegate_;
    MRVLIPLogDelegate* logDelegate_;
};
