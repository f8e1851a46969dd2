// Drives the plain PDF writer through its public calls the way the image library's PDF write
// storage does: every result tested against 0x10000000, each handed-out block passed to the
// sink before the next call, and cancel and task end on any failure.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf.h"

namespace fmtlib_testing {

class PdfCallDriver {
public:
    using Sink = std::function<void(const std::uint8_t*, std::uint32_t)>;
    // A call and its result, in the order made.
    struct Call {
        const char* name;
        std::uint32_t result;
    };

    // Task start with all abilities and the work directory `dir`; `ok()` tells the outcome.
    PdfCallDriver(const std::string& dir, Sink sink, int32_t caller_kind = 0);
    ~PdfCallDriver();
    PdfCallDriver(const PdfCallDriver&) = delete;
    PdfCallDriver& operator=(const PdfCallDriver&) = delete;

    bool ok() const { return handle_ != nullptr; }
    FMTLIBPdfParam* handle() { return handle_; }

    // File start with the creator and UCS-2 strings off, the given time and no security;
    // `adjust` may change the file parameters before they are handed over.
    std::uint32_t start_file(const std::string& creator, std::uint32_t seconds = 0,
                             const std::function<void(FMTLIBPdfFileParam&)>& adjust = {});
    // One page: `data` handed over in blocks of at most `block` bytes (0: the writer's input
    // size); `before_data` runs after the page is started (the text facility's calls).
    std::uint32_t add_page(const FMTLIBPdfPageParam& page, std::span<const std::uint8_t> data,
                           std::uint32_t block = 0, const std::function<void()>& before_data = {});
    std::uint32_t end_file();
    // Bytes handed out for the last page.
    std::uint32_t page_count() const { return page_count_; }
    const std::vector<Call>& calls() const { return calls_; }

private:
    std::uint32_t record(const char* name, std::uint32_t result);
    // Answers 2, 4 and (with input left) 1 until the result is `until` or a failure.
    std::uint32_t run(std::uint32_t r, std::span<const std::uint8_t>& input, std::uint32_t block,
                      std::uint32_t until);
    std::uint32_t fail(std::uint32_t r);

    Sink sink_;
    FMTLIBPdfAllocator allocator_{};
    FMTLIBPdfParam* handle_ = nullptr;
    std::uint32_t page_count_ = 0;
    std::vector<Call> calls_;
};

}  // namespace fmtlib_testing
