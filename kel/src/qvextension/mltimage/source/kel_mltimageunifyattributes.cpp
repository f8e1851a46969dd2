/*
 * Rebuilds a page so that its images and colours share the page's colour type and 1-bit images
 * take on its depth. unify() creates the new page and sends itself through the source as a
 * visitor; the visit methods convert one layer at a time and pass it to append_layer(), which
 * collects the nodes in tree_. bits_, color_type_ and source_ must be set before the walk, because
 * the conversions read them. The finished tree is given to the new page last.
 */
#include "kel/src/qvextension/mltimage/public/kel_mltimageunifyattributes.h"

#include "kel/src/core/applypalette/public/kel_applypalette.h"
#include "kel/src/core/colorspace/public/kel_colorspace.h"
#include "kel/src/core/convert1to8xnbits/public/kel_convert1to8xnbits.h"
#include "kel/src/core/decodetoraw/public/kel_decodetoraw.h"
#include "kel/src/framework/base/public/kel_colortype.h"
#include "kel/src/framework/base/public/kel_encodetype.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/framework/io/public/kel_bytearrayinputstorage.h"
#include "kel/src/qvextension/exlibs/jbig2/public/kel_decodejbig2.h"
#include "kel/src/qvextension/mltimage/public/kel_mltmaskedcolor.h"
#include "kel/src/qvextension/mltimage/public/kel_mltmaskedimage.h"

namespace kel {

namespace {

// unify() reports this path and line number in place of __FILE__ and __LINE__.
const char* const path = "kel/src/qvextension/mltimage/source/kel_mltimageunifyattributes";
constexpr unsigned int line_no_source = 60;

}  // namespace

KEL_MLTImageUnifyAttributes::KEL_MLTImageUnifyAttributes(KEL_Manager& manager)
    : manager_(manager), color_type_(KEL_ColorType::gray_reverse()) {}

// Destroys source on success. On failure it returns null, and source is left to the caller.
KEL_MLTImage* KEL_MLTImageUnifyAttributes::unify(KEL_MLTImage* source) {
    if (source == nullptr) {
        manager_.status(KEL_ERROR_INVALID_PARAM, "KEL_MLTImageUnifyAttributes::unify()", path,
                        line_no_source);
        return nullptr;
    }
    bits_ = source->color().bits();
    color_type_ = source->color().color_type();
    KEL_MLTImage* page =
        KEL_MLTImage::create(manager_, source->width(), source->height(), source->color());
    if (page == nullptr) {
        return nullptr;
    }
    source_ = source;
    tree_ = nullptr;
    const bool visited = source->accept(*this);
    // A source without layers leaves tree_ null, which is no error and gives a page without a
    // root. A tree that root() has refused still belongs to this object and is destroyed with the
    // page.
    if (!visited || (tree_ != nullptr && !page->root(tree_))) {
        kel_destroy(tree_);
        tree_ = nullptr;
        kel_destroy(page);
        return nullptr;
    }
    tree_ = nullptr;
    source->destroy();
    return page;
}

// The first node becomes the root, and later ones are appended to it as direct children in visit
// order: root, A, C, B gives a root with the children A, C, B. On failure both the node and the
// tree are destroyed.
bool KEL_MLTImageUnifyAttributes::append_to_tree(KEL_MLTNode* node) {
    if (tree_ == nullptr) {
        tree_ = node;
        return true;
    }
    if (node->append(tree_)) {
        return true;
    }
    kel_destroy(node);
    kel_destroy(tree_);
    tree_ = nullptr;
    return false;
}

bool KEL_MLTImageUnifyAttributes::append_layer(KEL_MLTData* layer) {
    if (layer == nullptr) {
        return false;
    }
    KEL_MLTNode* node = KEL_MLTNode::create(manager_, layer);
    if (node == nullptr) {
        // Until a node holds the layer, nothing else would release it.
        layer->destroy();
        return false;
    }
    return append_to_tree(node);
}

KEL_Engine* KEL_MLTImageUnifyAttributes::decode_to_raw(KEL_Engine* engine) {
    const KEL_Header* header = engine == nullptr ? nullptr : engine->header();
    // JBIG2 is handled apart because its decoder also takes shared data, kept in the page
    // attribute JBIG2_dict.
    if (header == nullptr || header->encode_type() != KEL_EncodeType::jbig2()) {
        return KEL_DecodeToRaw(manager_, KEL_DecodeToRaw::default_types()).engine(engine);
    }
    KEL_BasicString<char> key(manager_);
    if (!key.assign("JBIG2_dict")) {
        return nullptr;
    }
    const KEL_MLTAttributeValue& dictionary = source_->attribute(key);
    KEL_ByteArrayInputStorage* storage =
        dictionary.length() == 0
            ? nullptr
            : KEL_ByteArrayInputStorage::create(manager_, dictionary.data(),
                                                static_cast<long long>(dictionary.length()));
    // No dictionary means length 0 and a null storage, which is allowed; a null storage for a
    // dictionary with content is a failure.
    if (dictionary.length() != 0 && storage == nullptr) {
        return nullptr;
    }
    // The global segments are decoded inside engine(): the storage may go right after.
    KEL_Engine* decoded =
        KEL_DecodeJBIG2(manager_, KEL_DecodeJBIG2Option(manager_, storage)).engine(engine);
    kel_destroy(storage);
    return decoded;
}

KEL_Engine* KEL_MLTImageUnifyAttributes::adjust_bits_and_colortype(KEL_Engine* engine) {
    engine = KEL_ApplyPalette(manager_).engine(decode_to_raw(engine));
    if (engine == nullptr) {
        return nullptr;
    }
    // The depth is checked once the palette has been applied. A page depth of 8 passes the range 0
    // to 255, other depths pass 0 to 65535, and a 1-bit page skips the step.
    if (bits_ != 1 && engine->header()->bits == 1) {
        engine = KEL_Convert1To8xNBits(manager_).engine(engine, engine->header()->data_type(),
                                                        bits_, 0, bits_ == 8 ? 255 : 65535);
    }
    return KEL_ColorSpace(manager_).engine(engine, color_type_);
}

bool KEL_MLTImageUnifyAttributes::converted(const KEL_ColorValue& color, KEL_ColorValue& out) {
    return out.copy_from(color) && out.transform_to(color_type_);
}

bool KEL_MLTImageUnifyAttributes::visit_unmasked_image(KEL_MLTUnmaskedImage* layer, long, long) {
    KEL_Engine* image = adjust_bits_and_colortype(layer->image());
    return image != nullptr &&
           append_layer(KEL_MLTUnmaskedImage::create(manager_, layer->region(), image));
}

bool KEL_MLTImageUnifyAttributes::visit_masked_image(KEL_MLTMaskedImage* layer, long, long) {
    KEL_Engine* image = adjust_bits_and_colortype(layer->image());
    // The mask is decoded but keeps its depth and colour type, since
    // KEL_MLTMaskedImage::initiate() requires one channel of one bit.
    KEL_Engine* mask = image == nullptr ? nullptr : decode_to_raw(layer->mask());
    return mask != nullptr &&
           append_layer(KEL_MLTMaskedImage::create(manager_, layer->region(), image, mask));
}

bool KEL_MLTImageUnifyAttributes::visit_unmasked_color(KEL_MLTUnmaskedColor* layer, long, long) {
    KEL_ColorValue color(manager_);
    return converted(layer->color(), color) &&
           append_layer(KEL_MLTUnmaskedColor::create(manager_, layer->region(), color));
}

bool KEL_MLTImageUnifyAttributes::visit_masked_color(KEL_MLTMaskedColor* layer, long, long) {
    KEL_ColorValue color(manager_);
    if (!converted(layer->color(), color)) {
        return false;
    }
    KEL_Engine* mask = decode_to_raw(layer->mask());
    return mask != nullptr &&
           append_layer(KEL_MLTMaskedColor::create(manager_, layer->region(), color, mask));
}

}  // namespace kel
