/*
 * Builds the engine that writes one page, and optionally its thumbnail, into a KVD storage. A
 * layered image is first screened layer by layer, then turned into an AMF stream and handed to the
 * overload that takes a coded engine, so both entry points share its validation. When a thumbnail
 * is wanted and comes out at least one pixel each way, the coded stream is branched: one reader
 * supplies the page, the other is decoded and scaled. Both then go to a KEL_WriteKVDCodeEngine,
 * whose initiate opens the page in the storage.
 */
#include "kel/src/qvextension/kvd/public/kel_writekvdcode.h"

#include "kel/src/core/colorvalue/public/kel_colorvalue.h"
#include "kel/src/framework/base/public/kel_colortype.h"
#include "kel/src/framework/base/public/kel_datatype.h"
#include "kel/src/framework/base/public/kel_encodetype.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/qvextension/amf/public/kel_mltimagetoamf.h"
#include "kel/src/qvextension/amf/public/kel_writeamfoption.h"
#include "kel/src/qvextension/kvd/public/kel_writekvdcodeengine.h"
#include "kel/src/qvextension/kvd/public/kel_writekvdstorage.h"
#include "kel/src/qvextension/mltimage/public/kel_mltimage.h"
#include "kel/src/qvextension/mltimage/public/kel_mltmaskedcolor.h"
#include "kel/src/qvextension/mltimage/public/kel_mltmaskedimage.h"
#include "kel/src/qvextension/mltimage/public/kel_mltunmaskedcolor.h"
#include "kel/src/qvextension/mltimage/public/kel_mltunmaskedimage.h"

namespace kel {

namespace {

constexpr const char* kEngine = "KEL_WriteKVDCode::engine()";
// A KVD document holds at most 999 pages.
constexpr unsigned kMaxEndedPages = 998;
constexpr double kThumbnailDpi = 12.5;

// Lets callers cover a missing engine and a missing header with a single null test.
const KEL_Header* header_of(const KEL_Engine* engine) {
    return engine != nullptr ? engine->header() : nullptr;
}

bool layer_colour(const KEL_ColorValue& c) {
    const KEL_ColorType* t = c.color_type();
    return c.bits() == 8 && (t == KEL_ColorType::gray() || t == KEL_ColorType::ycbcr() ||
                             t == KEL_ColorType::s_rgb() || t == KEL_ColorType::adobe_rgb());
}

bool is_ccitt(const KEL_EncodeType* e) {
    return e == KEL_EncodeType::mh() || e == KEL_EncodeType::mmr();
}

// The coded layouts a thumbnail can be made of; 8-bit pages of other channel counts pass
// here and end at the sink.
bool thumbnail_layout_fits(const KEL_Header& h) {
    const KEL_ColorType* c = h.color_type();
    const KEL_EncodeType* e = h.encode_type();
    const bool jpeg_or_mrc = e == KEL_EncodeType::jpeg() || e == KEL_EncodeType::qv_mrcs();
    if (h.bits == 1) {
        return h.channels == 1 && c == KEL_ColorType::gray_reverse() && is_ccitt(e);
    }
    // Depths other than 1 and 8 are let through because the sink's check_src_condition refuses
    // them.
    if (h.bits != 8) return true;
    if (h.channels == 3) {
        return (c == KEL_ColorType::ycbcr() && jpeg_or_mrc) ||
               (c == KEL_ColorType::s_rgb() && e == KEL_EncodeType::qv_mrcs());
    }
    if (h.channels == 1) return c == KEL_ColorType::gray() && jpeg_or_mrc;
    return true;
}

}  // namespace

// Refuses this kind of layer outright, visible or not, whereas the other three visits let
// invisible layers through.
bool AttributeCheckerForKVD::visit_masked_image(KEL_MLTMaskedImage*, long, long) { return false; }

bool AttributeCheckerForKVD::visit_masked_color(KEL_MLTMaskedColor* layer, long, long) {
    if (layer == nullptr) return false;
    // An invisible layer is accepted before its mask or colour is looked at, so those may have any
    // format.
    if (!layer->visible()) return true;
    const KEL_Header* mask = header_of(layer->mask());
    return mask != nullptr && mask->data_type() == KEL_DataType::u_integer_id &&
           mask->palette().is_empty() && mask->bits == 1 && mask->channels == 1 &&
           is_ccitt(mask->encode_type()) && layer_colour(layer->color());
}

bool AttributeCheckerForKVD::visit_unmasked_image(KEL_MLTUnmaskedImage* layer, long, long) {
    if (layer == nullptr) return false;
    if (!layer->visible()) return true;
    const KEL_Header* h = header_of(layer->image());
    return h != nullptr && h->data_type() == KEL_DataType::u_integer_id &&
           h->palette().is_empty() && h->bits == 8 && h->encode_type() == KEL_EncodeType::jpeg() &&
           (h->color_type() == KEL_ColorType::gray() || h->color_type() == KEL_ColorType::ycbcr());
}

bool AttributeCheckerForKVD::visit_unmasked_color(KEL_MLTUnmaskedColor* layer, long, long) {
    if (layer == nullptr) return false;
    return !layer->visible() || layer_colour(layer->color());
}

// Converts page pixels to thumbnail pixels at kThumbnailDpi, with the zoom taken as a percentage.
// A page 5100 pixels wide at 600 dpi and zoom 100 gives 100 * 5100 * 12.5 / 60000 = 106.25, cut
// down to 106.
KEL_WriteKVDCode::Size KEL_WriteKVDCode::thumbnail_size(const KEL_Header& page,
                                                        const KEL_WriteKVDOption& option) {
    const double x = option.x_zoom() * static_cast<double>(page.width) * kThumbnailDpi /
                     (static_cast<double>(option.x_resolution()) * 100.0);
    const double y = option.y_zoom() * static_cast<double>(page.height) * kThumbnailDpi /
                     (static_cast<double>(option.y_resolution()) * 100.0);
    // Written as a negated test so that NaN is caught along with sides below one pixel. At 600 dpi
    // and zoom 100 a side of 47 pixels gives about 0.98, which yields the empty size that engine()
    // takes as "no thumbnail".
    if (!(x >= 1.0 && y >= 1.0)) return {};
    return {static_cast<unsigned long>(x), static_cast<unsigned long>(y)};
}

// Picks the strongest reduction that still leaves the page at least as large as the thumbnail in
// both directions, expressed in 256ths. For a 400 x 400 page and a 106 x 106 thumbnail, 8 needs
// 848 and 4 needs 424, so 2 is chosen and the result is 128; 256 means no reduction.
unsigned KEL_WriteKVDCode::jpeg_scale_ratio(const KEL_Header& page, Size t) {
    for (unsigned factor : {8u, 4u, 2u}) {
        // The 64-bit cast keeps the product from wrapping where unsigned long has only 32 bits.
        if (page.width >= factor * static_cast<std::uint64_t>(t.width) &&
            page.height >= factor * static_cast<std::uint64_t>(t.height)) {
            return 256u / factor;
        }
    }
    return 256u;
}

KEL_Engine* KEL_WriteKVDCode::engine(KEL_MLTImage* image, KEL_WriteKVDStorage* storage,
                                     const KEL_WriteKVDOption& option, bool thumbnail) {
    if (image == nullptr || storage == nullptr) {
        manager().status(KEL_ERROR_INVALID_PARAM, kEngine, __FILE__, __LINE__);
        return nullptr;
    }
    AttributeCheckerForKVD checker;
    if (!image->accept(checker)) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, kEngine, __FILE__, __LINE__);
        return nullptr;
    }
    // Folds the zoom into the resolution, rounding to the nearest integer: 600 dpi at zoom 200
    // becomes 300, and at zoom 70 it becomes 857. Zoom 100 leaves the value unchanged.
    const auto amf_dpi = [](std::uint32_t dpi, double zoom) {
        return static_cast<unsigned>(static_cast<double>(dpi) * 100.0 / zoom + 0.5);
    };
    const KEL_WriteAMFOption amf(amf_dpi(option.x_resolution(), option.x_zoom()),
                                 amf_dpi(option.y_resolution(), option.y_zoom()), 0);
    // A null engine from the conversion needs no test here, since the other overload reports it as
    // an invalid parameter.
    return engine(KEL_MLTImageToAMF(manager()).engine(image, amf), storage, option, thumbnail);
}

KEL_Engine* KEL_WriteKVDCode::engine(KEL_Engine* upstream, KEL_WriteKVDStorage* storage,
                                     const KEL_WriteKVDOption& option, bool thumbnail) {
    const KEL_Header* header = header_of(upstream);
    if (header == nullptr || storage == nullptr || !option.is_valid()) {
        manager().status(KEL_ERROR_INVALID_PARAM, kEngine, __FILE__, __LINE__);
        return nullptr;
    }
    // With 998 pages counted, one more is still accepted and becomes the 999th; with 999 the call
    // is refused.
    if (storage->n_pages() > kMaxEndedPages) {
        manager().status(KEL_WARNING_INVALID_OPERATION, kEngine, __FILE__, __LINE__);
        return nullptr;
    }
    KEL_Engine* page = upstream;
    KEL_Engine* small = nullptr;
    const Size size = thumbnail ? thumbnail_size(*header, option) : Size{};
    // A thumbnail that would be smaller than one pixel is dropped without an error and the page is
    // written alone. The layout test below therefore applies only when a thumbnail is really made.
    if (size.width != 0 && size.height != 0) {
        if (!thumbnail_layout_fits(*header)) {
            manager().status(KEL_ERROR_NOT_SUPPORTED, kEngine, __FILE__, __LINE__);
            return nullptr;
        }
        small = thumbnail_engine(upstream, size, page);
        if (small == nullptr) return nullptr;
        // After branching, the page comes from a different engine, so the header must be read
        // again to describe the one that feeds the sink.
        header = page->header();
    }
    KEL_SrcBuffer* src = page->src_buffer();
    if (src == nullptr) return nullptr;
    auto* sink = build<KEL_WriteKVDCodeEngine>(
        [&](KEL_WriteKVDCodeEngine& e) { return e.initiate(header, src, storage, option, small); });
    return add_engine(sink, src, nullptr);
}

// Splits the upstream in two and returns the scaled branch. page_reader is replaced only on
// success; on failure it keeps the caller's value and the result is null.
KEL_Engine* KEL_WriteKVDCode::thumbnail_engine(KEL_Engine* upstream, Size size,
                                               KEL_Engine*& page_reader) {
    KEL_Vector<KEL_Engine*> readers = upstream->branch(2);
    if (readers.size() != 2) return nullptr;
    KEL_Engine* small = scale(decode(readers[1], size), size);
    if (small == nullptr) {
        // The page reader has not been handed to the caller yet, so it has to be destroyed here.
        readers[0]->destroy();
        return nullptr;
    }
    page_reader = readers[0];
    return small;
}

}  // namespace kel
