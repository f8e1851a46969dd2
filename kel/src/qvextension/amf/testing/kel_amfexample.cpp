/*
 * Builds a small two-layer page and writes it as an AMF stream. A JPEG stream is probed for its
 * header and passed on still coded, mask rows are MMR coded, and both become layers of one page
 * with a gray background. Each step hands back null on failure and the next steps are then
 * skipped. The sources refer to the caller's byte blocks, so these have to stay alive until the
 * page has been written.
 */
#include "kel/src/qvextension/amf/testing/kel_amfexample.h"

#include "kel/src/core/ccitt/public/kel_encodemmr.h"
#include "kel/src/core/jpeg/public/kel_jpeginfo.h"
#include "kel/src/core/memory/public/kel_readbytearray.h"
#include "kel/src/core/storage/public/kel_readstorage.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/framework/io/public/kel_bytearrayinputstorage.h"
#include "kel/src/qvextension/amf/public/kel_writeamf.h"
#include "kel/src/qvextension/mltimage/public/kel_mltimage.h"
#include "kel/src/qvextension/mltimage/public/kel_mltmaskedcolor.h"
#include "kel/src/qvextension/mltimage/public/kel_mltunmaskedimage.h"

namespace kel::amf_example {

// Region ends are inclusive: x = 4 and w = 3 give x_end = 6, and a width of 0 gives an end one
// before the start.
KEL_MLTData::Region rectangle(long x, long y, std::uint64_t w, std::uint64_t h) {
    KEL_MLTData::Region r;
    r.x_start = x;
    r.y_start = y;
    r.x_end = x + static_cast<long>(w) - 1;
    r.y_end = y + static_cast<long>(h) - 1;
    return r;
}

KEL_Engine* jpeg_source(KEL_Manager& job, const std::vector<std::uint8_t>& jpeg) {
    // This storage serves the probe alone; load_info() reads from it, so the coded data gets a
    // fresh storage further down.
    KEL_InputStorage* probe = KEL_ByteArrayInputStorage::create(job, jpeg.data(), jpeg.size());
    KEL_JPEGInfo* info = KEL_JPEGInfo::create(job);
    const bool loaded = probe != nullptr && info != nullptr && info->load_info(probe);
    KEL_Header header(job);
    const bool gray = loaded && info->channels == 1;
    // Other channel counts, such as 4, are refused here because no colour type is chosen for them.
    const bool described = loaded && (gray || info->channels == 3) && header.copy_from(*info) &&
                           header.encode_type(KEL_EncodeType::jpeg()) &&
                           header.color_type(gray ? KEL_ColorType::gray() : KEL_ColorType::s_rgb());
    // Released before the result is tested, so the failure path leaks neither object; the header
    // already has its copy.
    kel_destroy(info);
    kel_destroy(probe);
    if (!described) {
        job.status(KEL_ERROR_INVALID_DATA, "amf_example::jpeg_source()", __FILE__, __LINE__);
        return nullptr;
    }
    KEL_InputStorage* bytes = KEL_ByteArrayInputStorage::create(job, jpeg.data(), jpeg.size());
    if (bytes == nullptr) {
        return nullptr;
    }
    KEL_Engine* source = KEL_ReadStorage(job).engine(bytes, header, 0, 0, KEL_Endian::little);
    bytes->destroy();
    return source;
}

KEL_Engine* mask_rows(KEL_Manager& job, const Mask& mask) {
    KEL_Header header(job);
    header.width = mask.width;
    header.height = mask.height;
    header.bits = 1;
    header.channels = 1;
    header.data_type(KEL_DataType::u_integer_id);
    // With gray_reverse a set bit is the dark value, which suits rows whose set bits paint.
    header.color_type(KEL_ColorType::gray_reverse());
    return KEL_ReadByteArray(job).engine(header, mask.rows.data(), mask.rows.size(), nullptr);
}

KEL_MLTImage* make_page(KEL_Manager& job, const std::vector<std::uint8_t>& jpeg, const Mask& mask) {
    KEL_Engine* image = jpeg_source(job, jpeg);
    // jpeg_source() also accepts three channels, but the background below is gray, so the bottom
    // layer has to be gray too.
    if (image != nullptr && image->header()->channels != 1) {
        job.status(KEL_ERROR_INVALID_DATA, "amf_example::make_page()", __FILE__, __LINE__);
        return nullptr;
    }
    // A null result runs through the chain, so the one test of coded_mask covers all three engines
    // and makes image usable below.
    KEL_Engine* rows = image == nullptr ? nullptr : mask_rows(job, mask);
    KEL_Engine* coded_mask = rows == nullptr ? nullptr : KEL_EncodeMMR(job).engine(rows);
    if (coded_mask == nullptr) {
        return nullptr;
    }
    const KEL_Header& size = *image->header();
    KEL_Vector<unsigned int> white(job, 1, 255);
    KEL_ColorValue background(job, 8, KEL_ColorType::gray(), white);
    KEL_MLTImage* page = KEL_MLTImage::create(job, size.width, size.height, background);
    KEL_MLTData* root_layer =
        KEL_MLTUnmaskedImage::create(job, rectangle(0, 0, size.width, size.height), image);
    KEL_MLTNode* root = root_layer == nullptr ? nullptr : KEL_MLTNode::create(job, root_layer);
    // All three parts are tested together, so an earlier null is caught here and not at the step
    // that caused it.
    if (page == nullptr || root == nullptr || !page->root(root)) {
        // The node stands for its layer once it exists; before that the layer has to be released
        // directly.
        kel_destroy(root == nullptr ? static_cast<KEL_Object*>(root_layer) : root);
        kel_destroy(page);
        return nullptr;
    }
    KEL_Vector<unsigned int> rgb(job);
    rgb.push_back(kRed);
    rgb.push_back(kGreen);
    rgb.push_back(kBlue);
    // The painted colour may be s_rgb on a gray page, since the writer judges each layer by
    // itself.
    KEL_ColorValue color(job, 8, KEL_ColorType::s_rgb(), rgb);
    KEL_MLTData* paint = KEL_MLTMaskedColor::create(
        job, rectangle(kMaskX, kMaskY, mask.width, mask.height), color, coded_mask);
    KEL_MLTNode* child = paint == nullptr ? nullptr : KEL_MLTNode::create(job, paint);
    if (child == nullptr || !child->append(root)) {
        // The root already belongs to the page and goes with it; only the unattached child or its
        // layer needs its own release.
        kel_destroy(child == nullptr ? static_cast<KEL_Object*>(paint) : child);
        page->destroy();
        return nullptr;
    }
    return page;
}

bool write_page(KEL_Manager& job, KEL_MLTImage* page, KEL_OutputStorage* storage) {
    KEL_Engine* writer = KEL_WriteAMF(job).engine(page, storage, KEL_WriteAMFOption(300, 300, 0));
    if (writer == nullptr) {
        // The page still belongs to this function when no writer was made, which keeps the promise
        // that it is taken over in any case.
        kel_destroy(page);
        return false;
    }
    while (writer->execute()) {
    }
    // execute() does not report success, so the result comes from the job's status. An error
    // recorded on the same job before this call also gives false.
    return (job.status().code() & KEL_ERROR) == 0;
}

}  // namespace kel::amf_example
