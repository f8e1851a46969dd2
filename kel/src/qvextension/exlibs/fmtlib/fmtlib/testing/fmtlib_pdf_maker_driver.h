// Drives the plain PDF maker as the converter does: file start, the layers and the closing
// steps of each page, and the closing steps of the file, draining the output buffer whenever
// a step asks for it. The two OCR-text steps are left out: without text they write nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_maker.h"

namespace fmtlib_testing {

// One layer of a page and its coded data.
struct DriverLayer {
    FMTLIBPdfMakerLayer layer{};
    std::vector<std::uint8_t> data;
};

struct DriverPage {
    FMTLIBPdfMakerPageParam param{};
    FMTLIBPdfMakerPair size{};
    FMTLIBPdfMakerPair resolution{};
    std::vector<DriverLayer> layers;
};

// The information fields of a file and its security, signature and archive settings.
struct DriverFile {
    std::string creator = "driver";
    const void* author = nullptr;
    const void* keywords = nullptr;
    const void* title = nullptr;
    const void* subject = nullptr;
    const void* const* custom = nullptr;
    int32_t char_set = 12;
    const FMTLIBTime* time = nullptr;
    FMTLIBPdfSecParam sec{};
    FMTLIBPdfSigParam sig{};
    uint64_t sec_context = 0;
    uint32_t archive_type = 0;
    uint32_t archive_color_space = 0;
    std::vector<std::uint8_t> icc;
    uint32_t ind_version = 0;
};

// A single-image page of `width` x `height` samples with the given codes.
DriverPage single_image_page(int32_t width, int32_t height, int32_t dpi, int32_t compression,
                             int32_t color_space, int32_t bits, std::vector<std::uint8_t> data);

class MakerDriver {
public:
    // The task's work files go to `dir`; `capacity` is the output buffer's size.
    explicit MakerDriver(const std::string& dir, int32_t capacity = 1436064,
                         uint32_t max_pages = 8191, uint32_t abilities = 0xFFFFFFFFu);
    ~MakerDriver();
    MakerDriver(const MakerDriver&) = delete;
    MakerDriver& operator=(const MakerDriver&) = delete;

    // Each returns 0 or the first failing step's code.
    int start_file(const DriverFile& file);
    int add_page(const DriverPage& page);
    int end_file();
    // All of it, for a whole file.
    int write(const DriverFile& file, const std::vector<DriverPage>& pages);

    const std::vector<std::uint8_t>& output() const { return output_; }
    FMTLIBPdfMakerParam& maker() { return *maker_; }
    bool ready() const { return ready_; }

private:
    template <typename Step>
    int repeat(Step step);
    int put_layer(const DriverLayer& layer);
    void drain();

    FMTLIBPdfAllocator allocator_{};
    FMTLIBPdfMakerParam* maker_;
    std::vector<std::uint8_t> buffer_;
    FMTLIBPdfOutBuf pbuf_{};
    std::vector<std::uint8_t> output_;
    bool ready_ = false;
};

}  // namespace fmtlib_testing
