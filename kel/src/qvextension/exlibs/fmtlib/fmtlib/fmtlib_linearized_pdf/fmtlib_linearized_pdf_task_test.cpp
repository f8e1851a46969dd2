// The entry points' calling protocol, argument checks and page limits, the version choice, and
// security requests on the refusing back end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf_outprocess.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_enc.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_signer.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_lpdf_call_driver.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_lpdf_pages.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_test_support.h"

namespace {

using fmtlib_testing::LpdfCallDriver;
using fmtlib_testing::LpdfInputPage;
using fmtlib_testing::TempDir;
using Bytes = std::vector<std::uint8_t>;

// A task over a work directory, its calls made one by one.
class LinearizedTask : public ::testing::Test {
protected:
    // Brings the task to its ready state, so a test body starts with FmtLib_L_PDF_FileInit.
    void SetUp() override {
        const L_PDF_TaskParam param{&task_, 0, &allocator_};
        ASSERT_EQ(FmtLib_L_PDF_TaskInit(0, &param), 0);
        ASSERT_EQ(FmtLib_L_PDF_TaskInit2(0, task_, dir_.path().c_str()), 0);
        page_ = fmtlib_testing::lpdf_jpeg_page(dir_.path(), 40, 30, false);
        // Set after the assignment, so that it points at the count inside the fixture's own page
        // and not into the temporary the page was copied or moved from.
        page_.param.image_num = &page_.image_count;
    }
    // TaskEnd accepts any state, so a test may stop in the middle of a page. gtest runs this also
    // after a failed SetUp, where a null task_ adds a second failure.
    void TearDown() override { EXPECT_EQ(FmtLib_L_PDF_TaskEnd(0, task_), 0); }

    int page_init(uint32_t number) {
        page_.param.page_no = number;
        uint32_t size = 0;
        // any_ merely supplies a non-null address for the two pointer arguments, which the entry
        // point checks.
        return FmtLib_L_PDF_PageInit(0, task_, &page_.param, &size, &any_, &any_);
    }
    // Page start to page end of page_.
    int whole_page(uint32_t number) {
        int r = page_init(number);
        if (r != 0) return r;
        const std::uint8_t* d = nullptr;
        uint32_t n = 0;
        r = FmtLib_L_PDF_GetProcessData(0, task_, nullptr, &d, &n);
        if (r != 1) return r;
        // The page goes in as one piece, whatever block size PageInit announced.
        r = FmtLib_L_PDF_PutOriginalData(0, task_, page_.data.data(),
                                         static_cast<int32_t>(page_.data.size()), &any_, &any_);
        if (r != 1) return r;
        // Success is 16 at this step; anything else becomes -1, so the caller does not take it for
        // the 0 of a finished page.
        if (FmtLib_L_PDF_BufferEnd(0, task_, &any_, &any_) != 16) return -1;
        int32_t out = -1;
        return FmtLib_L_PDF_PageEnd(0, task_, &any_, &any_, &out);
    }
    // The whole file after FmtLib_L_PDF_FileEnd.
    Bytes drain() {
        Bytes file;
        const std::uint8_t* d = nullptr;
        uint32_t n = 0;
        int r = 0;
        while ((r = FmtLib_L_PDF_GetProcessData(0, task_, nullptr, &d, &n)) == 2) {
            file.insert(file.end(), d, d + n);
        }
        // The loop stops at any result other than 2. Only 0 is a proper end, so an error halfway
        // fails here instead of passing as a short file.
        EXPECT_EQ(r, 0);
        return file;
    }
    // The header line of a one-page file with these parameters, or the failing code.
    std::string version_line(FileParam file) {
        int r = FmtLib_L_PDF_FileInit(0, task_, &file);
        if (r == 0) r = whole_page(1);
        const std::uint8_t* d = nullptr;
        uint32_t n = 0;
        // An unsigned file answers 2 at the file end. Any other result ends up in the text, so a
        // signed file would give "code 4".
        if (r == 0) r = FmtLib_L_PDF_FileEnd(0, task_, &d, &n);
        if (r != 2) return "code " + std::to_string(r);
        const Bytes f = drain();
        return std::string(f.begin(), f.begin() + 8);
    }

    TempDir dir_;
    FMTLIBPdfAllocator allocator_{};
    L_PDF_Task* task_ = nullptr;
    LpdfInputPage page_;
    int any_ = 0;
};

TEST_F(LinearizedTask, ProtocolStatesAndArguments) {
    FileParam file = fmtlib_testing::lpdf_file_param(2);
    // SetUp leaves the task ready, but a page needs an open file.
    EXPECT_EQ(page_init(1), FMTLIB_L_PDF_ERR_STATE);  // before the file start
    ASSERT_EQ(FmtLib_L_PDF_FileInit(0, task_, &file), 0);
    ASSERT_EQ(page_init(1), 0);
    // An arbitrary non-null address and 77 serve as markers: if both are still there after the
    // call, the request for page data wrote nothing to them.
    const std::uint8_t* d = reinterpret_cast<const std::uint8_t*>(this);
    uint32_t n = 77;
    EXPECT_EQ(FmtLib_L_PDF_GetProcessData(0, task_, nullptr, &d, &n), 1);
    EXPECT_EQ(d, reinterpret_cast<const std::uint8_t*>(this));  // untouched
    EXPECT_EQ(n, 77u);
    // The first call moved the task on to receiving data, where asking again is out of order.
    EXPECT_EQ(FmtLib_L_PDF_GetProcessData(0, task_, nullptr, &d, &n), FMTLIB_L_PDF_ERR_STATE);
    for (int32_t length : {0, -1}) {
        EXPECT_EQ(FmtLib_L_PDF_PutOriginalData(0, task_, page_.data.data(), length, &any_, &any_),
                  FMTLIB_L_PDF_ERR_ARGUMENT);
    }
    // The length of 5 is valid, so the null pointer alone causes the refusal.
    EXPECT_EQ(FmtLib_L_PDF_PutOriginalData(0, task_, page_.data.data(), 5, nullptr, &any_),
              FMTLIB_L_PDF_ERR_ARGUMENT);
    EXPECT_EQ(FmtLib_L_PDF_PageInit(0, nullptr, &page_.param, &n, &any_, &any_),
              FMTLIB_L_PDF_ERR_ARGUMENT);
    // The page is still open here, so this cancels in the middle of one.
    EXPECT_EQ(FmtLib_L_PDF_Cancel(0, task_), 0);
    // After a cancel the task serves a new file; nothing is output before the file end.
    ASSERT_EQ(FmtLib_L_PDF_FileInit(0, task_, &file), 0);
    ASSERT_EQ(whole_page(1), 0);
    ASSERT_EQ(whole_page(2), 0);
    EXPECT_EQ(FmtLib_L_PDF_FileEnd(0, task_, &d, &n), 2);
    // Unlike the request for page data, the file end does overwrite both values.
    EXPECT_EQ(d, nullptr);
    EXPECT_EQ(n, 0u);
    const Bytes out = drain();
    ASSERT_GT(out.size(), 100u);
    EXPECT_EQ(std::string(out.begin(), out.begin() + 9), "%PDF-1.3\n");
    // Every further call after the end: 0, an empty block.
    EXPECT_EQ(FmtLib_L_PDF_GetProcessData(0, task_, nullptr, &d, &n), 0);
}

TEST_F(LinearizedTask, PageCountAndNumbersStayWithinTheTables) {
    FileParam file = fmtlib_testing::lpdf_file_param(1001);
    // One page above the limit. The refusal leaves the task ready, so the next start needs no
    // cancel.
    EXPECT_EQ(FmtLib_L_PDF_FileInit(0, task_, &file), FMTLIB_L_PDF_ERR_ARGUMENT);
    file.page_num = 2;
    ASSERT_EQ(FmtLib_L_PDF_FileInit(0, task_, &file), 0);
    // 0 and 3 lie just outside a two-page file. Neither refusal changes the state, which is why
    // page 2 is still accepted afterwards, although page 1 was not sent.
    EXPECT_EQ(page_init(0), FMTLIB_L_PDF_ERR_ARGUMENT);
    EXPECT_EQ(page_init(3), FMTLIB_L_PDF_ERR_ARGUMENT);
    EXPECT_EQ(page_init(2), 0);
}

// Page 1's section takes the fonts of later pages' OCR text also when it has none itself.
TEST_F(LinearizedTask, OcrTextOnALaterPageOnlyIsTaken) {
    FileParam file = fmtlib_testing::lpdf_file_param(2);
    ASSERT_EQ(FmtLib_L_PDF_FileInit(0, task_, &file), 0);
    ASSERT_EQ(whole_page(1), 0);
    // Page 1 is complete by now, so the text belongs to page 2 alone.
    fmtlib_testing::lpdf_add_ocr(page_, dir_.path(), "Late");
    // The parameter holds a bare pointer into ocr_path, so it is taken after the call above, which
    // may change the string.
    page_.param.ocr_file = page_.ocr_path.c_str();
    EXPECT_EQ(page_init(2), 0);
}

TEST_F(LinearizedTask, VersionFromTheRequestedMinimum) {
    struct Case {
        uint32_t ind_version;
        const char* line;
    };
    // With neither encryption nor signature the base is 1.3. A minimum of 2 lifts it to 1.4 and 5
    // to 1.7, while 6 is refused with 0x10001040, printed in decimal.
    for (const Case& c : {Case{0, "%PDF-1.3"}, Case{2, "%PDF-1.4"}, Case{5, "%PDF-1.7"},
                          Case{6, "code 268439616"}}) {
        FileParam file = fmtlib_testing::lpdf_file_param(1);
        file.pdf.ind_version = c.ind_version;
        EXPECT_EQ(version_line(file), c.line) << c.ind_version;
        // A finished file leaves the task in its output state, where a new file start would be
        // refused.
        FmtLib_L_PDF_Cancel(0, task_);
    }
}

TEST_F(LinearizedTask, SecurityRequestsFailAtTheFileStartAndTheTaskGoesOn) {
    const FMTLIBPdfSecParam rc4{
        FMTLIB_PDF_SEC_PASSWORD, FMTLIB_PDF_ENC_RC4_128, 0, nullptr, "user", "owner", nullptr};
    // The type is the one field set: a nonzero type is enough to make this a request for a
    // signature.
    FMTLIBPdfSigParam signature{};
    signature.type_of_signature = 1;
    for (int request = 0; request < 3; ++request) {
        FileParam file = fmtlib_testing::lpdf_file_param(1);
        if (request == 0) file.pdf.sec_param = &rc4;
        if (request == 1) file.pdf.sig_param = &signature;
        if (request == 2) file.pdf.archive_type = 2;
        const int r = FmtLib_L_PDF_FileInit(0, task_, &file);
        // Tests for the error bits and leaves the exact code open, as it may differ between the
        // three requests.
        EXPECT_NE(r & FMTLIB_L_PDF_ERR, 0) << request;
        // No cancel comes between: a failed file start leaves the task ready, and the next start
        // cancels by itself.
        EXPECT_EQ(version_line(fmtlib_testing::lpdf_file_param(1)), "%PDF-1.3") << request;
        FmtLib_L_PDF_Cancel(0, task_);
    }
}

// Puts a slash at index 99, 199 and so on, so no path component exceeds 99 characters and only the
// total length is on trial. The directories are not created.
std::string long_dir(std::size_t length) {
    std::string dir = "/tmp/";
    while (dir.size() < length) dir += dir.size() % 100 == 99 ? '/' : 'd';
    return dir;
}

// 2049 characters are refused by the input side before anything else; 2048 pass the writer's
// own checks, and the encryption work file's 2048-byte path then refuses it (translated -103).
TEST(LinearizedTaskStart, WorkDirectoryOf2048CharactersAndNoMore) {
    for (std::size_t length : {2048u, 2049u}) {
        FMTLIBPdfAllocator allocator{};
        L_PDF_Task* task = nullptr;
        const L_PDF_TaskParam param{&task, 0, &allocator};
        ASSERT_EQ(FmtLib_L_PDF_TaskInit(0, &param), 0);
        // A failed start leaves the task in its first state, and the TaskEnd below must still
        // accept it.
        EXPECT_EQ(FmtLib_L_PDF_TaskInit2(0, task, long_dir(length).c_str()),
                  length == 2048 ? 0x10001040 : FMTLIB_L_PDF_ERR_ARGUMENT);
        EXPECT_EQ(FmtLib_L_PDF_TaskEnd(0, task), 0);
        // The output side is also called directly, because in TaskInit2 the input side comes first
        // and refuses 2049 before the output side sees it. Its 0 for 2048 shows that the refusal
        // above comes from elsewhere.
        L_PDF_OutProcess* out = nullptr;
        ASSERT_EQ(FmtLib_L_PDF_outProcess_Init(0, &out, &allocator), 0);
        EXPECT_EQ(FmtLib_L_PDF_outProcess_Init2(0, out, long_dir(length).c_str()),
                  length == 2048 ? 0 : FMTLIB_L_PDF_ERR_ARGUMENT);
        EXPECT_EQ(FmtLib_L_PDF_outProcess_TaskEnd(0, out, &allocator), 0);
    }
    EXPECT_EQ(FmtLib_L_PDF_TaskInit(0, nullptr), FMTLIB_L_PDF_ERR_ARGUMENT);
    L_PDF_Task* task = nullptr;
    const L_PDF_TaskParam no_allocator{&task, 0, nullptr};
    EXPECT_EQ(FmtLib_L_PDF_TaskInit(0, &no_allocator), FMTLIB_L_PDF_ERR_ARGUMENT);
}

TEST(LinearizedTaskStart, AllocationFailuresLeaveNothingBehind) {
    // fail_after grows by one each round, which moves the failure further into TaskInit. There is
    // no upper bound: the first round in which TaskInit succeeds ends the loop.
    for (long ok = 0;; ++ok) {
        fmtlib_testing::CountingAllocator counting;
        counting.fail_after = ok;
        L_PDF_Task* task = nullptr;
        const L_PDF_TaskParam param{&task, 0, &counting.record};
        const int r = FmtLib_L_PDF_TaskInit(0, &param);
        if (r == 0) {
            // The successful round has to give back everything too, this time by way of TaskEnd.
            EXPECT_EQ(FmtLib_L_PDF_TaskEnd(0, task), 0);
            EXPECT_EQ(counting.live, 0);
            break;
        }
        EXPECT_NE(r & FMTLIB_L_PDF_ERR, 0) << ok;
        // TaskInit stores the handle as its last step, so after a failure the caller has nothing
        // to end, and the half-built task must already be freed.
        EXPECT_EQ(task, nullptr) << ok;
        EXPECT_EQ(counting.live, 0) << ok;
    }
}

TEST(LinearizedErrors, CodesOutsideTheTableComeBackUnchanged) {
    // -101 and -130 are translated, and their outer neighbours -100 and -131 come back as they
    // are, which pins both ends of the table. 0 stays 0, so a success can pass through as well.
    EXPECT_EQ(FmtLib_L_PDF_cvtErrorNum(0, -100), -100);
    EXPECT_EQ(FmtLib_L_PDF_cvtErrorNum(0, -131), -131);
    EXPECT_EQ(FmtLib_L_PDF_cvtErrorNum(0, -101), 0x10002001);
    EXPECT_EQ(FmtLib_L_PDF_cvtErrorNum(0, -130), 0x10008121);
    EXPECT_EQ(FmtLib_L_PDF_cvtErrorNum(0, 0), 0);
}

}  // namespace
