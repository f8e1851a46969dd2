/*
 * Each call's result code steers the run: the bit FMTLIB_L_PDF_ERR marks a failure, while 1, 2 and
 * 4 say what the writer wants next. The constructor makes the task, write() takes it through the
 * file start, page() for each page and output(), and the destructor ends it. page() and output()
 * only return their failures and leave cancelling to write(), which does it through fail().
 */
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_lpdf_call_driver.h"

#include <algorithm>

namespace fmtlib_testing {

namespace {

bool failed(int r) { return (r & FMTLIB_L_PDF_ERR) != 0; }

FMTLIBTime make_time() {
    FMTLIBTime t{};
    // Read as UTC, 1707440700 is 2024-02-09 01:05:00, so the count already holds local time and
    // 540 minutes is its +09:00 offset.
    t.time = 1707440700u;
    t.timezone = 540;
    return t;
}

const FMTLIBTime kTime = make_time();

}  // namespace

FileParam lpdf_file_param(std::uint32_t pages) {
    FileParam f{};
    f.linearized = 1;
    f.page_num = pages;
    f.pdf.creator = "fmtlib-cli";
    f.pdf.char_set = 12;
    // Only the address is stored, so the time has to be an object that outlives the returned
    // FileParam.
    f.pdf.time = &kTime;
    return f;
}

LpdfCallDriver::LpdfCallDriver(const std::string& dir, Sink sink, int32_t caller_kind)
    : sink_(std::move(sink)) {
    const L_PDF_TaskParam param{&task_, caller_kind, &allocator_};
    init_result_ = FmtLib_L_PDF_TaskInit(0, &param);
    // init_result_ keeps the first failure. If only this second step fails, task_ is set and the
    // destructor still ends it.
    if (init_result_ == 0) init_result_ = FmtLib_L_PDF_TaskInit2(0, task_, dir.c_str());
}

LpdfCallDriver::~LpdfCallDriver() {
    if (task_ != nullptr) FmtLib_L_PDF_TaskEnd(0, task_);
}

int LpdfCallDriver::fail(int r) {
    FmtLib_L_PDF_Cancel(0, task_);
    return r;
}

int LpdfCallDriver::page(LpdfInputPage& p, std::uint32_t block) {
    int unused = 0;
    std::uint32_t size = 0;
    // Set here and not when the page is made, since a pointer copied along with the page would
    // refer to the old object's count.
    p.param.image_num = &p.image_count;
    if (!p.ocr_path.empty()) p.param.ocr_file = p.ocr_path.c_str();
    int r = FmtLib_L_PDF_PageInit(0, task_, &p.param, &size, &unused, &unused);
    if (failed(r)) return r;
    const std::uint8_t* none = nullptr;
    std::uint32_t none_length = 0;
    r = FmtLib_L_PDF_GetProcessData(0, task_, nullptr, &none, &none_length);
    // 1 asks for page data. Another code without the error bit is turned into FMTLIB_L_PDF_ERR, so
    // that write() sees a failure.
    if (r != 1) return failed(r) ? r : FMTLIB_L_PDF_ERR;
    const std::uint32_t step = std::min(block, size);
    for (std::size_t at = 0; at < p.data.size(); at += step) {
        const auto n = static_cast<int32_t>(std::min<std::size_t>(step, p.data.size() - at));
        r = FmtLib_L_PDF_PutOriginalData(0, task_, p.data.data() + at, n, &unused, &unused);
        if (failed(r)) return r;
    }
    r = FmtLib_L_PDF_BufferEnd(0, task_, &unused, &unused);
    if (failed(r)) return r;
    int32_t record[4] = {-1, 0, 0, 0};
    return FmtLib_L_PDF_PageEnd(0, task_, &unused, &unused, record);
}

// The storage's loop on the last result: 4 runs the signature pass, 2 writes the block and asks
// for the next, anything else ends it.
int LpdfCallDriver::output() {
    const std::uint8_t* data = nullptr;
    std::uint32_t length = 0;
    int r = FmtLib_L_PDF_FileEnd(0, task_, &data, &length);
    for (;;) {
        if (r == 4) {
            if (before_signature) before_signature();
            r = FmtLib_L_PDF_ConvertData(0, task_, nullptr, &data, &length);
        } else if (r == 2) {
            if (length > 0) sink_(data, length);
            r = FmtLib_L_PDF_GetProcessData(0, task_, nullptr, &data, &length);
        } else {
            return r;
        }
    }
}

int LpdfCallDriver::write(const FileParam& file, std::vector<LpdfInputPage>& pages,
                          std::uint32_t block) {
    return write(
        file, pages.size(), [&](std::size_t i) -> LpdfInputPage& { return pages[i]; }, block);
}

int LpdfCallDriver::write(const FileParam& file, std::size_t count,
                          const std::function<LpdfInputPage&(std::size_t)>& next,
                          std::uint32_t block) {
    // A null task with init_result_ 0 is reported as a memory error, not as success.
    if (!ok()) return init_result_ != 0 ? init_result_ : FMTLIB_L_PDF_ERR_MEMORY;
    int r = FmtLib_L_PDF_FileInit(0, task_, &file);
    if (failed(r)) return fail(r);
    for (std::size_t i = 0; i < count; ++i) {
        LpdfInputPage& p = next(i);
        p.param.page_no = static_cast<uint32_t>(i + 1);
        r = page(p, block == 0 ? 10300 : block);
        if (failed(r)) return fail(r);
    }
    r = output();
    return failed(r) ? fail(r) : r;
}

}  // namespace fmtlib_testing
