#pragma once

#include "kel/src/qvextension/mltimage/public/kel_mltimage.h"

namespace kel {

class KEL_ColorType;
class KEL_Engine;

// Rewrites a layered page so that every image layer delivers raw rows in the bits and colour
// type of the page's background, every colour layer is in that colour type and every mask is
// raw; JBIG2 layers are decoded with the page's "JBIG2_dict" global segments.
class KEL_MLTImageUnifyAttributes : public KEL_MLTImage::ObjectVisitor {
public:
    explicit KEL_MLTImageUnifyAttributes(KEL_Manager& manager);
    ~KEL_MLTImageUnifyAttributes() override = default;

    // The new page (the source is then destroyed), or null with the source left as it was.
    KEL_MLTImage* unify(KEL_MLTImage* source);

    bool visit_masked_image(KEL_MLTMaskedImage* layer, long x, long y) override;
    bool visit_masked_color(KEL_MLTMaskedColor* layer, long x, long y) override;
    bool visit_unmasked_image(KEL_MLTUnmaskedImage* layer, long x, long y) override;
    bool visit_unmasked_color(KEL_MLTUnmaskedColor* layer, long x, long y) override;

    // The node becomes the root, or the root's last child; on failure the node and the tree
    // are destroyed.
    bool append_to_tree(KEL_MLTNode* node);
    KEL_Engine* adjust_bits_and_colortype(KEL_Engine* engine);
    KEL_Engine* decode_to_raw(KEL_Engine* engine);

private:
    // The layer in a new node appended to the tree; the layer is destroyed on failure.
    bool append_layer(KEL_MLTData* layer);
    // A copy of color in the target colour type; false when it cannot be converted.
    bool converted(const KEL_ColorValue& color, KEL_ColorValue& out);

    KEL_Manager& manager_;
    KEL_MLTNode* tree_ = nullptr;
    unsigned short bits_ = 1;
    const KEL_ColorType* color_type_;
    KEL_MLTImage* source_ = nullptr;
};

}  // namespace kel
