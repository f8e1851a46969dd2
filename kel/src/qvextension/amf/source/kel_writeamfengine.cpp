/*
 * Writes a layered page to a storage as an AMF stream: a header, one object for each visible
 * layer, then a trailer. The header goes out while the engine is being initiated; a single
 * execute() then walks the page as a visitor and ends with the trailer. The visit methods reduce
 * their layers to one common object record, which is checked against the supported combinations
 * before it is dumped. Errors reach the caller through the manager's status, not through the
 * result of execute().
 */
#include "kel/src/qvextension/amf/public/kel_writeamfengine.h"

#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/qvextension/amf/public/kel_amfelements.h"
#include "kel/src/qvextension/mltimage/public/kel_mltmaskedcolor.h"
#include "kel/src/qvextension/mltimage/public/kel_mltmaskedimage.h"

namespace kel {

namespace {

// 2 to the power 31: any size below it fits signed and unsigned 32-bit fields alike.
constexpr std::uint64_t kLimit = 0x80000000ULL;

// The layer kinds, depths, colour spaces and compressions a stream is written with.
bool writable(std::uint32_t type, std::uint32_t bits, std::uint32_t cs, std::uint32_t comp) {
    const bool page_color =
        cs == KEL_AMFDef::gray || cs == KEL_AMFDef::s_rgb || cs == KEL_AMFDef::ycbcr;
    switch (type) {
        case KEL_AMFDef::unmasked_image:
            // Images are either 8-bit JPEG in gray or ycbcr, or 1-bit MMR in gray_reverse; s_rgb
            // is accepted for plain and masked colours but not here.
            return (bits == 8 && (cs == KEL_AMFDef::gray || cs == KEL_AMFDef::ycbcr) &&
                    comp == KEL_AMFDef::jpeg) ||
                   (bits == 1 && cs == KEL_AMFDef::gray_reverse && comp == KEL_AMFDef::mmr);
        case KEL_AMFDef::masked_color:
            return bits == 8 && page_color && comp == KEL_AMFDef::mmr;
        case KEL_AMFDef::unmasked_color:
            return bits == 8 && page_color && comp == KEL_AMFDef::no_compression;
        default:
            return false;
    }
}

// Works on a copy, so the layer keeps its own region while the stream gets the position handed to
// the visitor.
KEL_MLTData::Region placed_at(KEL_MLTData::Region region, long x, long y) {
    region.x_offset(x);
    region.y_offset(y);
    return region;
}

}  // namespace

// Keeps the casts to 32 bits in write_header() free of loss.
bool KEL_WriteAMFEngine::check_src_condition(const KEL_MLTImage& image) const {
    return image.width() < kLimit && image.height() < kLimit;
}

// Stores the image without owning it; until take_image() is called, terminate() leaves it alone. A
// true result means that the stream header has already been written.
bool KEL_WriteAMFEngine::initiate(KEL_MLTImage* image, KEL_OutputStorage* storage,
                                  const KEL_WriteAMFOption& option) {
    static const char* const name = "KEL_WriteAMFEngine::initiate()";
    if (!KEL_Manager::valid_version(0x01070000)) {
        manager().status(KEL_ERROR_VERSION_MISMATCH, name, __FILE__, __LINE__);
        return false;
    }
    if (image == nullptr || storage == nullptr || !option.is_valid()) {
        manager().status(KEL_ERROR_INVALID_PARAM, name, __FILE__, __LINE__);
        return false;
    }
    // The base class gets the storage before the page is checked, and nothing is written until
    // both have succeeded.
    if (!KEL_StorageOutputEngine::initiate(storage)) {
        return false;
    }
    if (!check_src_condition(*image)) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, name, __FILE__, __LINE__);
        return false;
    }
    storage_ = storage;
    option_ = option;
    image_ = image;
    return write_header();
}

bool KEL_WriteAMFEngine::write_header() {
    KEL_AMFHeader header(manager());
    header.x_resolution = option_.x_resolution();
    header.y_resolution = option_.y_resolution();
    header.width = static_cast<std::uint32_t>(image_->width());
    header.height = static_cast<std::uint32_t>(image_->height());
    header.rotation = option_.rotation();
    return header.dump(storage_);
}

// Does all its work in the first call and returns false even on success, so a loop on execute()
// ends after one pass. Callers have to look at the manager's status to learn the outcome.
bool KEL_WriteAMFEngine::execute() {
    if (count_ != 0) {
        return false;
    }
    // Marks the run as started and begins the count at 1, so a page with two visible layers gives
    // the trailer a count of 3.
    count_ = 1;
    // When a layer is refused the walk stops and no trailer is written.
    if (image_->accept(*this)) {
        KEL_AMFTrailer trailer(manager());
        trailer.count = count_;
        if (!trailer.dump(storage_)) {
            // The stream has no end: make sure nobody takes it for a written page.
            if ((manager().status().code() & KEL_ERROR) == 0) {
                manager().status(KEL_ERROR_IO_ERROR, "KEL_WriteAMFEngine::execute()", __FILE__,
                                 __LINE__);
            }
        }
    }
    return false;
}

bool KEL_WriteAMFEngine::terminate() {
    KEL_MLTImage* image = owns_image_ ? image_ : nullptr;
    // Cleared before the image is destroyed, so a second terminate() finds nothing to release.
    image_ = nullptr;
    const bool released = kel_destroy(image);
    // The base is terminated even when releasing the image failed; the result reports both.
    return KEL_StorageOutputEngine::terminate() && released;
}

// A hidden layer is skipped without harm, but a visible one ends the walk, because writable() has
// no case for masked images.
bool KEL_WriteAMFEngine::visit_masked_image(KEL_MLTMaskedImage* layer, long, long) {
    if (!layer->visible()) {
        return true;
    }
    manager().status(KEL_ERROR_NOT_SUPPORTED, "KEL_WriteAMFEngine::visit_masked_image()", __FILE__,
                     __LINE__);
    return false;
}

bool KEL_WriteAMFEngine::write_color(KEL_AMFDef::Type type, KEL_Engine* mask,
                                     const KEL_MLTUnmaskedColor& layer, long x, long y) {
    KEL_Vector<unsigned int> components(layer.color().components());
    // write_object() reads four components, so shorter colours are padded: a gray value of 200
    // becomes 200, 0, 0, 0.
    if (components.size() < 4 && !components.resize(4, 0)) {
        return false;
    }
    return write_object(type, mask, placed_at(layer.region(), x, y),
                        KEL_AMFDef::amf_colorspace(layer.color().color_type()), &components);
}

bool KEL_WriteAMFEngine::visit_masked_color(KEL_MLTMaskedColor* layer, long x, long y) {
    return !layer->visible() || write_color(KEL_AMFDef::masked_color, layer->mask(), *layer, x, y);
}

bool KEL_WriteAMFEngine::visit_unmasked_color(KEL_MLTUnmaskedColor* layer, long x, long y) {
    return !layer->visible() || write_color(KEL_AMFDef::unmasked_color, nullptr, *layer, x, y);
}

bool KEL_WriteAMFEngine::visit_unmasked_image(KEL_MLTUnmaskedImage* layer, long x, long y) {
    if (!layer->visible()) {
        return true;
    }
    const KEL_Header* header = layer->image()->header();
    // Without a header the colour space is no_color_space, which writable() refuses for images;
    // write_object() reports the missing header before it gets that far.
    const KEL_AMFDef::ColorSpace space = header == nullptr
                                             ? KEL_AMFDef::no_color_space
                                             : KEL_AMFDef::amf_colorspace(header->color_type());
    return write_object(KEL_AMFDef::unmasked_image, layer->image(),
                        placed_at(layer->region(), x, y), space, nullptr);
}

// Fills one object record and dumps it. The source is the image for an image layer, the mask for a
// masked colour and null for a plain colour; components is null for images.
bool KEL_WriteAMFEngine::write_object(KEL_AMFDef::Type type, KEL_Engine* source,
                                      const KEL_MLTData::Region& region,
                                      KEL_AMFDef::ColorSpace color_space,
                                      const KEL_Vector<unsigned int>* components) {
    static const char* const name = "KEL_WriteAMFEngine::write_object()";
    KEL_AMFObject object(manager());
    object.type = type;
    object.bits = 8;
    if (source != nullptr) {
        const KEL_Header* header = source->header();
        if (header == nullptr || header->width >= kLimit || header->height >= kLimit) {
            manager().status(KEL_ERROR_NOT_SUPPORTED, name, __FILE__, __LINE__);
            return false;
        }
        // For a masked colour the header describes the mask, so its depth must not end up as the
        // depth of the colour.
        object.bits = type == KEL_AMFDef::masked_color ? 8 : header->bits;
        object.data_width = static_cast<std::uint32_t>(header->width);
        object.data_height = static_cast<std::uint32_t>(header->height);
        object.compression = KEL_AMFDef::amf_compression(header->encode_type());
        if (header->encode_type() == KEL_EncodeType::raw()) {
            // Rounded up to whole bytes: 10 pixels of one 1-bit channel take (10 + 7) / 8 = 2
            // bytes.
            object.row_bytes = static_cast<std::uint32_t>(
                (header->width * header->bits * header->channels + 7) / 8);
        }
    }
    object.x = static_cast<std::int32_t>(region.x_start);
    object.y = static_cast<std::int32_t>(region.y_start);
    object.width = static_cast<std::uint32_t>(region.width());
    object.height = static_cast<std::uint32_t>(region.height());
    object.color_space = color_space;
    for (unsigned i = 0; components != nullptr && i < 4; ++i) {
        object.components[i] = (*components)[i];
    }
    object.data_source = source;
    // Tested before the dump, so an unsupported layer leaves no partial object in the stream.
    if (!writable(object.type, object.bits, object.color_space, object.compression)) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, name, __FILE__, __LINE__);
        return false;
    }
    if (!object.dump(storage_)) {
        return false;
    }
    // Raised after a successful dump, so the trailer counts objects that were really written.
    ++count_;
    return true;
}

}  // namespace kel
