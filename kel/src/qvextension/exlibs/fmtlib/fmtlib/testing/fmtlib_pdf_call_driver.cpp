/*
 * Takes one document through the plain PDF writer's call sequence and records call results in
 * order. The constructor opens the task; start_file, any add_page calls and end_file then follow
 * in that order on the same handle. The shared loop in run lets the last result pick the next
 * call, feeding input or passing converted blocks to the sink, until the wanted result, a failure
 * or a lack of input. A failing step after the task start cancels the document, and the destructor
 * ends the task.
 */
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_pdf_call_driver.h"

#include <algorithm>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_enc.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_signer.h"

namespace fmtlib_testing {

namespace {

constexpr std::uint16_t kMaxPages = 8191;
int dummy = 0;  // the writer wants non-null pointers it never writes through

bool failed(std::uint32_t r) { return r >= FMTLIB_PDF_RESULT_ERROR; }

}  // namespace

PdfCallDriver::PdfCallDriver(const std::string& dir, Sink sink, int32_t caller_kind)
    : sink_(std::move(sink)) {
    FMTLIBPdfTaskParam task{&handle_, kMaxPages, caller_kind, &allocator_, 0xFFFFFFFFu};
    if (failed(record("FmtLibPdfTaskInit", FmtLibPdfTaskInit(0, &task)))) {
        handle_ = nullptr;
        return;
    }
    const char* path = dir.c_str();
    // The task exists by now, so a failure here has to end it before the handle is cleared. The
    // null handle makes ok() false and keeps the destructor from ending the task twice.
    if (failed(record("FmtLibPdfTaskInit2", FmtLibPdfTaskInit2(0, handle_, &path)))) {
        FmtLibPdfTaskEnd(0, handle_);
        handle_ = nullptr;
    }
}

PdfCallDriver::~PdfCallDriver() {
    if (handle_ != nullptr) FmtLibPdfTaskEnd(0, handle_);
}

// Stores the name pointer without copying the text, so callers pass string literals.
std::uint32_t PdfCallDriver::record(const char* name, std::uint32_t result) {
    calls_.push_back({name, result});
    return result;
}

// Cancels the document but leaves handle_ set, so the destructor still ends the task. The cancel
// itself is not recorded, and the caller gets the original failing code back.
std::uint32_t PdfCallDriver::fail(std::uint32_t r) {
    FmtLibPdfCancel(0, handle_);
    return r;
}

std::uint32_t PdfCallDriver::start_file(const std::string& creator, std::uint32_t seconds,
                                        const std::function<void(FMTLIBPdfFileParam&)>& adjust) {
    FMTLIBTime time{};
    time.time = seconds;
    FMTLIBPdfSecParam sec{};
    FMTLIBPdfSigParam sig{};
    FMTLIBPdfFileParam file{};
    file.creator = creator.c_str();
    file.char_set = 11;
    file.time = &time;
    file.sec_param = &sec;
    file.sig_param = &sig;
    file.feature = 4;
    // Runs after the defaults are in place, so it can override them or reach the security and
    // signature records through their pointers.
    if (adjust) adjust(file);
    const std::uint32_t r = record("FmtLibPdfFileInit", FmtLibPdfFileInit(0, handle_, &file));
    return failed(r) ? fail(r) : r;
}

std::uint32_t PdfCallDriver::run(std::uint32_t r, std::span<const std::uint8_t>& input,
                                 std::uint32_t block, std::uint32_t until) {
    while (!failed(r) && r != until) {
        if (r == FMTLIB_PDF_RESULT_OUTPUT) {
            r = record("FmtLibPdfGetProcessData",
                       FmtLibPdfGetProcessData(0, handle_, &dummy, &dummy, &dummy));
        } else if (r == FMTLIB_PDF_RESULT_CONVERT) {
            uint8_t* data = nullptr;
            std::uint32_t length = 0;
            r = record("FmtLibPdfConvertData",
                       FmtLibPdfConvertData(0, handle_, &dummy, &data, &length));
            if (r == FMTLIB_PDF_RESULT_OUTPUT) sink_(data, length);
        } else if (r == FMTLIB_PDF_RESULT_NEED_INPUT && !input.empty()) {
            // With 2500 bytes and a block of 1000 the pieces are 1000, 1000 and 500; the next
            // NEED_INPUT then finds the span empty and ends the loop.
            const std::size_t n = std::min<std::size_t>(block, input.size());
            r = record("FmtLibPdfPutOriginalData",
                       FmtLibPdfPutOriginalData(0, handle_, input.data(), static_cast<int32_t>(n),
                                                &dummy, &dummy));
            input = input.subspan(n);
        } else {
            break;
        }
    }
    return r;
}

std::uint32_t PdfCallDriver::add_page(const FMTLIBPdfPageParam& page,
                                      std::span<const std::uint8_t> data, std::uint32_t block,
                                      const std::function<void()>& before_data) {
    std::uint32_t input_size = 0;
    std::uint32_t r = record("FmtLibPdfPageInit",
                             FmtLibPdfPageInit(0, handle_, &page, &input_size, &dummy, &dummy));
    if (failed(r)) return fail(r);
    if (before_data) before_data();
    // With an input size of 1024, a block of 0 or 4096 becomes 1024, while 100 stays 100.
    if (block == 0 || block > input_size) block = input_size;
    r = record("FmtLibPdfGetProcessData",
               FmtLibPdfGetProcessData(0, handle_, &dummy, &dummy, &dummy));
    // Runs until the writer wants input and none is left.
    r = run(r, data, block, FMTLIB_PDF_RESULT_PAGE_DONE);
    if (failed(r)) return fail(r);
    // The input has run out, so its end is announced and the loop runs again to collect the
    // remaining blocks up to PAGE_DONE.
    r = record("FmtLibPdfBufferEnd", FmtLibPdfBufferEnd(0, handle_, &dummy, &dummy));
    r = run(r, data, block, FMTLIB_PDF_RESULT_PAGE_DONE);
    if (failed(r)) return fail(r);
    r = record("FmtLibPdfPageEnd", FmtLibPdfPageEnd(0, handle_, &dummy, &dummy, &page_count_));
    return failed(r) ? fail(r) : r;
}

std::uint32_t PdfCallDriver::end_file() {
    std::uint32_t r = record("FmtLibPdfFileEnd", FmtLibPdfFileEnd(0, handle_, &dummy, &dummy));
    std::span<const std::uint8_t> none;
    // Only the conversion that completes the document answers 0.
    r = run(r, none, 1, FMTLIB_PDF_RESULT_DONE);
    return failed(r) ? fail(r) : r;
}

}  // namespace fmtlib_testing
