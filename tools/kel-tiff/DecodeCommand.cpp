/*
 * Decodes one TIFF page through a chain of image operations: a buffered file storage feeds the
 * reader's engine, run-length expansion and colour conversion are added where the page needs them,
 * and the chain collects the result into an image. read_tiff_page ends there, so the image can
 * also be used in memory; decode_tiff_page goes on to write it to the output path.
 */
#include "tools/kel-tiff/DecodeCommand.h"

#include "kel/src/core/colorspace/public/kel_colorspace.h"
#include "kel/src/core/qvrle/public/kel_decodeqvrle.h"
#include "kel/src/core/tiff/public/kel_readtiff.h"
#include "kel/src/framework/io/public/kel_bufferedinput.h"
#include "kel/src/framework/io/public/kel_fileinputstorage.h"
#include "tools/kel-image/Chain.h"

namespace {

// Strips are read with many short moves: the file storage asks the system for each one.
constexpr long kReadBuffer = 64 * 1024;

// The page's engine with what the picture needs: run-length lines expanded, YCbCr to sRGB.
kel::KEL_Engine* presented(kel::KEL_Manager& job, kel::KEL_Engine* page, bool raw) {
    if (page == nullptr) {
        return nullptr;
    }
    if (page->header()->encode_type() == kel::KEL_EncodeType::qv_rle()) {
        kel::KEL_DecodeQVRLE expand(job);
        page = expand.engine(page);
    }
    // The expansion comes first because this test reads the header of whatever engine is last by
    // then. A null from the expansion skips the conversion and goes back to the caller.
    if (page != nullptr && !raw && page->header()->color_type() == kel::KEL_ColorType::ycbcr()) {
        kel::KEL_ColorSpace convert(job);
        page = convert.engine(page, kel::KEL_ColorType::s_rgb());
    }
    return page;
}

}  // namespace

int read_tiff_page(const DecodeRequest& request, kel_image::Image& image) {
    kel_image::Chain chain;
    kel::KEL_Manager& job = chain.job();
    kel::KEL_FileInputStorage* file = kel::KEL_FileInputStorage::create(job, request.input.c_str());
    if (file == nullptr) {
        return chain.fail();
    }
    auto* storage = kel::KEL_InputStorageBidirectionalBuffer<kel::KEL_InputStorage>::create(
        job, kel::KEL_Pointer<kel::KEL_InputStorage>(file), kReadBuffer);
    file->destroy();  // the buffer holds it
    if (storage == nullptr) {
        return chain.fail();
    }
    kel::KEL_ReadTIFF reader(job);
    kel::KEL_Engine* last =
        presented(job, reader.engine(storage, request.page, request.run_length), request.raw);
    // A null engine from the reader or from presented() counts as a failed collection, so the
    // storage is destroyed on both paths before the status is reported.
    const bool collected = last != nullptr && chain.collect(last, image);
    storage->destroy();
    return collected ? chain.finish() : chain.fail();
}

int decode_tiff_page(const DecodeRequest& request, std::ostream& err) {
    kel_image::Image image;
    if (const int status = read_tiff_page(request, image); status != 0) {
        return status;
    }
    // Raw output holds the samples alone, without the image's dimensions.
    const bool written = request.raw ? kel_image::write_file(request.output, image.samples)
                                     : kel_image::write_image(request.output, image);
    if (!written) {
        err << "kel-tiff: cannot write " << request.output << "\n";
        return 1;
    }
    return 0;
}
