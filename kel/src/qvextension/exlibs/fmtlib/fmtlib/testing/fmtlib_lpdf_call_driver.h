// Drives the linearized PDF writer through its entry points the way the image library's
// linearized PDF write storage does: task start with the work directory, the file start, each
// page's data in blocks, the file end loop (signature pass, then every block to the sink), and
// cancel on any failure.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf.h"

namespace fmtlib_testing {

struct LpdfInputPage {
    L_PDF_PageParam param{};
    int32_t image_count = 1;  // what the page parameters' count refers to
    std::vector<std::uint8_t> data;
    std::string ocr_path;  // the page's OCR text file (ocr 1); the writer deletes it
};

class LpdfCallDriver {
public:
    using Sink = std::function<void(const std::uint8_t*, std::uint32_t)>;

    // Task start and work directory; `ok()` tells the outcome.
    LpdfCallDriver(const std::string& dir, Sink sink, int32_t caller_kind = 0);
    ~LpdfCallDriver();
    LpdfCallDriver(const LpdfCallDriver&) = delete;
    LpdfCallDriver& operator=(const LpdfCallDriver&) = delete;

    bool ok() const { return task_ != nullptr && init_result_ == 0; }
    L_PDF_Task* task() { return task_; }

    // A whole file: page numbers 1, 2, ... are set in order, data handed over in blocks of
    // `block` bytes. 0, or the first failing code (the file is then cancelled).
    int write(const FileParam& file, std::vector<LpdfInputPage>& pages,
              std::uint32_t block = 10300);
    // The same with page i (0 to count - 1) asked for when it is due.
    int write(const FileParam& file, std::size_t count,
              const std::function<LpdfInputPage&(std::size_t)>& page, std::uint32_t block = 10300);
    // Runs between the signature pass's start and its first block, from the file end loop.
    std::function<void()> before_signature;

private:
    int fail(int r);
    int page(LpdfInputPage& p, std::uint32_t block);
    int output();

    Sink sink_;
    FMTLIBPdfAllocator allocator_{};
    L_PDF_Task* task_ = nullptr;
    int init_result_ = 0;
};

// The default file parameters of a linearized document of `pages` pages: linearized, the
// creator "fmtlib-cli", UTF-8 text, 2024-02-09 01:05:00 +09:00, no security.
FileParam lpdf_file_param(std::uint32_t pages);

}  // namespace fmtlib_testing
