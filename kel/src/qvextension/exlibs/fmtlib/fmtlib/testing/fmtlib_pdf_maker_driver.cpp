/*
 * Builds a whole PDF in memory by calling the maker's steps in a fixed order. The steps write into
 * one fixed buffer, and drain moves its contents to output_, so the finished file is the sequence
 * of drained pieces. Closing steps go through repeat, which calls a step again while it reports
 * more output. A file needs start_file, then its pages, then end_file, and write chains these and
 * stops at the first nonzero code.
 */
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_pdf_maker_driver.h"

#include <algorithm>

namespace fmtlib_testing {

namespace {

constexpr std::size_t kInputBlock = 196608;  // the input parser's block size

using FileStep = int (*)(int, FMTLIBPdfMakerParam*, FMTLIBPdfOutBuf*);
using PageStep = int (*)(int, FMTLIBPdfMakerParam*, FMTLIBPdfOutBuf*, FMTLIBPdfMakerPair,
                         FMTLIBPdfMakerPair);

// The converter's closing steps of a file, without the font step of the OCR text.
constexpr FileStep kFileSteps[] = {
    FmtLibPdfMakerFileForm,         FmtLibPdfMakerFileCatalog,    FmtLibPdfMakerFileAppeaData,
    FmtLibPdfMakerFileN0,           FmtLibPdfMakerFileN2,         FmtLibPdfMakerFileSecondLv,
    FmtLibPdfMakerFileTopLv,        FmtLibPdfMakerFileAnnot,      FmtLibPdfMakerFileMetadata,
    FmtLibPdfMakerFileOutputIntent, FmtLibPdfMakerFileICCProfile, FmtLibPdfMakerFilePages,
    FmtLibPdfMakerFileEncrypt,      FmtLibPdfMakerFileSignature,  FmtLibPdfMakerFileXref,
    FmtLibPdfMakerFileTrailer};

// The closing steps of a page, without the OCR-text content step.
constexpr PageStep kPageSteps[] = {FmtLibPdfMakerPageImageContent, FmtLibPdfMakerPagePage};

}  // namespace

// The image is placed at its own sample size and one dpi value serves both axes, so 2550 by 3300
// samples at 300 dpi describe a page of 8.5 by 11 inches.
DriverPage single_image_page(int32_t width, int32_t height, int32_t dpi, int32_t compression,
                             int32_t color_space, int32_t bits, std::vector<std::uint8_t> data) {
    DriverPage page;
    page.size = {width, height};
    page.resolution = {dpi, dpi};
    DriverLayer layer;
    layer.layer.kind = FMTLIB_PDF_LAYER_IMAGE;
    layer.layer.compression = compression;
    layer.layer.color_space = color_space;
    layer.layer.bits = bits;
    layer.layer.width = layer.layer.placed_width = width;
    layer.layer.height = layer.layer.placed_height = height;
    layer.data = std::move(data);
    page.layers.push_back(std::move(layer));
    return page;
}

MakerDriver::MakerDriver(const std::string& dir, int32_t capacity, uint32_t max_pages,
                         uint32_t abilities)
    : maker_(new FMTLIBPdfMakerParam{}), buffer_(static_cast<std::size_t>(capacity)) {
    // pbuf_ points into buffer_, so resizing buffer_ later would leave the maker writing through a
    // stale pointer.
    pbuf_ = FMTLIBPdfOutBuf{capacity, 0, buffer_.data()};
    // The second init is skipped when the first fails; ready_ is then false and start_file refuses
    // to run.
    ready_ = FmtLibPdfMakerInit(7, maker_, max_pages, abilities, &allocator_) == 0 &&
             FmtLibPdfMakerInit2(7, maker_, 0, dir.c_str()) == 0;
}

MakerDriver::~MakerDriver() {
    // Both calls still work on maker_, so the delete has to come last.
    FmtLibPdfMakerInitParam(7, maker_);
    FmtLibPdfMakerEnd(7, maker_, &allocator_);
    delete maker_;
}

// Empties the buffer after copying its used part; without the reset the next drain would append
// the same bytes again.
void MakerDriver::drain() {
    output_.insert(output_.end(), buffer_.begin(), buffer_.begin() + pbuf_.used);
    pbuf_.used = 0;
}

// A step is called again after each drain while it answers 5 or 6.
template <typename Step>
int MakerDriver::repeat(Step step) {
    for (;;) {
        const int r = step();
        // Draining comes before the test of the result, so bytes from the last call, even a
        // failing one, also reach output_. A repeated step gets the same arguments and has to
        // remember its own progress.
        drain();
        if (r != FMTLIB_PDF_MAKER_MORE && r != FMTLIB_PDF_ENC_MORE) return r;
    }
}

int MakerDriver::start_file(const DriverFile& f) {
    if (!ready_) return FMTLIB_PDF_ERR_MEMORY;
    FMTLIBPdfFileParam param{};
    param.creator = f.creator.c_str();
    param.author = f.author;
    param.keywords = f.keywords;
    param.title = f.title;
    param.subject = f.subject;
    param.customMeta = f.custom;
    param.char_set = f.char_set;
    param.time = f.time;
    param.sec_param = &f.sec;
    param.sig_param = &f.sig;
    param.sec_context = f.sec_context;
    param.archive_type = f.archive_type;
    param.archive_color_space = f.archive_color_space;
    param.icc_data = f.icc.data();
    param.icc_length = static_cast<uint32_t>(f.icc.size());
    param.ind_version = f.ind_version;
    param.feature = 4;
    int r = FmtLibPdfMakerInitParam(7, maker_);
    if (r == 0) r = FmtLibPdfMakerSetParam(7, maker_, &param);
    if (r == 0) r = FmtLibPdfMakerFileHeader(7, maker_, &pbuf_);
    if (r == 0) {
        // The information fields go in twice, through the parameters above and as arguments here,
        // taken from the same members of f. Header and information share one filling of the
        // buffer, which is drained after both.
        r = FmtLibPdfMakerFileInfo(7, maker_, &pbuf_, f.creator.c_str(), f.author, f.keywords,
                                   f.title, f.subject, f.custom, f.char_set, f.time);
    }
    drain();
    return r;
}

int MakerDriver::put_layer(const DriverLayer& layer) {
    int r = FmtLibPdfMakerImageHeader(7, maker_, &pbuf_, &layer.layer);
    // A layer of 500000 bytes goes in as 196608, 196608 and 106784. The drain at the top of each
    // round empties what the header or the previous block left in the buffer.
    for (std::size_t at = 0; r == 0 && at < layer.data.size(); at += kInputBlock) {
        drain();
        const std::size_t n = std::min(kInputBlock, layer.data.size() - at);
        r = FmtLibPdfMakerImageData(7, maker_, &pbuf_, layer.data.data() + at,
                                    static_cast<int32_t>(n));
    }
    // A layer without data that is not a fill still gets one data call, with length 0; a fill
    // layer goes straight from its header to its trailer.
    if (r == 0 && layer.data.empty() && layer.layer.kind != FMTLIB_PDF_LAYER_FILL) {
        r = FmtLibPdfMakerImageData(7, maker_, &pbuf_, nullptr, 0);
    }
    if (r == 0) r = FmtLibPdfMakerImageTrailer(7, maker_, &pbuf_);
    drain();
    return r;
}

int MakerDriver::add_page(const DriverPage& page) {
    // Parameters are initialised before this page's own are set. After a failure r keeps the first
    // code, and the remaining layers and steps are passed over.
    int r = FmtLibPdfMakerInitPageParam(7, maker_);
    if (r == 0) r = FmtLibPdfMakerSetPageParam(7, maker_, &page.param);
    for (const DriverLayer& layer : page.layers) {
        if (r == 0) r = put_layer(layer);
    }
    for (const PageStep step : kPageSteps) {
        if (r == 0) {
            r = repeat([&] { return step(7, maker_, &pbuf_, page.size, page.resolution); });
        }
    }
    return r;
}

int MakerDriver::end_file() {
    // The table's order is the order in the file. A PDF cross-reference table holds offsets of
    // objects already written, so the xref and trailer steps have to stay at the end.
    for (const FileStep step : kFileSteps) {
        const int r = repeat([&] { return step(7, maker_, &pbuf_); });
        if (r != 0) return r;
    }
    return 0;
}

int MakerDriver::write(const DriverFile& file, const std::vector<DriverPage>& pages) {
    int r = start_file(file);
    for (const DriverPage& page : pages) {
        if (r == 0) r = add_page(page);
    }
    return r == 0 ? end_file() : r;
}

}  // namespace fmtlib_testing
