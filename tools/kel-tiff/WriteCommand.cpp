/*
 * Writes images as the pages of one TIFF file. The images come either from PNM files or from the
 * first pages of other TIFF files, and both entry points load all of them before handing them to
 * write_images. That function sets up one job, one set of coders and one storage for the whole
 * file, then runs a separate chain for each page until a page fails. The file is complete once the
 * job has been cleared at the end.
 */
#include "tools/kel-tiff/WriteCommand.h"

#include <iostream>

#include "kel/src/core/ccitt/public/kel_encodemh.h"
#include "kel/src/core/ccitt/public/kel_encodemmr.h"
#include "kel/src/core/colorspace/public/kel_colorspace.h"
#include "kel/src/core/jpeg/public/kel_encodejpeg.h"
#include "kel/src/core/tiff/public/kel_writetiff.h"
#include "kel/src/core/tiff/public/kel_writetiffstorage.h"
#include "kel/src/framework/base/public/kel_colortype.h"
#include "tools/kel-image/Chain.h"
#include "tools/kel-tiff/DecodeCommand.h"

namespace {

constexpr unsigned int kResolution = 300;
constexpr unsigned int kJpegQuality = 90;

// The encode operations a page may name, alive for the whole job.
struct Coders {
    explicit Coders(kel::KEL_Manager& job)
        : mh(job), mmr(job), jpeg(job, kel::KEL_EncodeJPEGOption(job, kJpegQuality)) {}
    // Both JPEG names share one coder; what sets them apart is the compression number chosen in
    // write_images. Any other name, such as one for uncompressed pages, gives null and so no coder
    // in the option.
    kel::KEL_Encode* of(const std::string& name) {
        if (name == "mh") return &mh;
        if (name == "mmr") return &mmr;
        if (name == "jpeg" || name == "ojpeg") return &jpeg;
        return nullptr;
    }
    kel::KEL_EncodeMH mh;
    kel::KEL_EncodeMMR mmr;
    kel::KEL_EncodeJPEG jpeg;
};

// libtiff takes every three-sample old-style JPEG page for YCbCr whatever its photometric tag
// says, so RGB pages are coded from YCbCr, which the writer then names in the tags.
kel::KEL_Engine* page_source(kel_image::Chain& chain, const kel::KEL_WriteTIFFOption& option,
                             const kel_image::Image& image) {
    kel::KEL_Engine* source = chain.source(image);
    if (source != nullptr && option.jpeg_compression == 6 &&
        source->header()->color_type() == kel::KEL_ColorType::s_rgb()) {
        source = kel::KEL_ColorSpace(chain.job()).engine(source, kel::KEL_ColorType::ycbcr());
    }
    return source;
}

bool write_page(kel_image::Chain& chain, kel::KEL_WriteTIFFStorage& tiff,
                const kel::KEL_WriteTIFFOption& option, const kel_image::Image& image) {
    kel::KEL_Engine* last =
        kel::KEL_WriteTIFF(chain.job()).engine(page_source(chain, option, image), &tiff, option);
    if (last == nullptr) {
        return false;
    }
    // Each call moves the chain on, and false ends the loop both at the end of the page and on an
    // error, so the job's status has to tell the two apart.
    while (last->execute()) {
    }
    return chain.job().status().ext_code() == kel::KEL_SUCCESS;
}

}  // namespace

namespace {

int write_images(const std::string& out, const std::vector<kel_image::Image>& images,
                 const std::string& compression, bool big_endian) {
    kel_image::Chain chain;
    Coders coders(chain.job());
    kel::KEL_WriteTIFFOption option(chain.job(), kResolution, kResolution, coders.of(compression),
                                    big_endian ? kel::KEL_TIFFImageFileHeader::big_endian
                                               : kel::KEL_TIFFImageFileHeader::little_endian);
    // These are TIFF's compression numbers: 6 is old-style JPEG and 7 is the later form. The value
    // is set whatever the coder, and page_source also looks at it to decide on the conversion to
    // YCbCr.
    option.jpeg_compression = compression == "ojpeg" ? 6 : 7;
    kel::KEL_WriteTIFFStorage* tiff = kel::KEL_WriteTIFFStorage::create(chain.job(), out.c_str());
    if (tiff == nullptr) {
        return chain.fail();
    }
    bool written = true;
    for (const kel_image::Image& image : images) {
        // After the first failure the remaining images are skipped, because the && no longer calls
        // write_page.
        written = written && write_page(chain, *tiff, option, image);
    }
    // Gives up this function's own hold on the storage, on success and failure alike.
    tiff->destroy();
    if (!written) {
        return chain.fail();
    }
    // The last page is closed, and the file with it, once the job lets its engines go.
    chain.job().clear();
    return 0;
}

}  // namespace

int write_tiff_pages(const std::string& out, const std::vector<std::string>& inputs,
                     const std::string& compression, bool big_endian) {
    // All inputs are read before the output is created, so an unreadable input leaves an existing
    // output file as it was.
    std::vector<kel_image::Image> images(inputs.size());
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        if (!kel_image::read_pnm(inputs[i], images[i])) {
            return 1;
        }
    }
    return write_images(out, images, compression, big_endian);
}

int merge_tiff_files(const std::string& out, const std::vector<std::string>& inputs,
                     const std::string& compression) {
    std::vector<kel_image::Image> images(inputs.size());
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        // The page number keeps its default of 0, so each input contributes its first page and
        // further pages are left out.
        DecodeRequest request;
        request.input = inputs[i];
        // Raw reading skips the conversion to sRGB, so a YCbCr page reaches the writer in its own
        // colour type.
        request.raw = true;
        if (const int status = read_tiff_page(request, images[i]); status != 0) {
            return status;
        }
    }
    // The last argument selects little-endian output, whatever the byte order of the inputs.
    return write_images(out, images, compression, false);
}
