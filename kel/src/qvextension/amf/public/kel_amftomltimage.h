#pragma once

#include "kel/src/framework/base/public/kel_utility.h"

namespace kel {

class KEL_AMFHeader;
class KEL_AMFObject;
class KEL_AMFObjectVector;
class KEL_ColorType;
class KEL_InputStorage;
class KEL_MLTImage;
class KEL_MLTNode;

// Reads a stream into a new layered page. The layers read their data from the storage when
// pulled, each through its own window, so the storage must stay open meanwhile.
class KEL_AMFToMLTImage : public KEL_Utility {
public:
    // No page or layer is wider or higher than this (about 87 m at 300 dpi): a row of the
    // flattened page stays a few MiB, whatever a header declares. Beyond it: not supported.
    static constexpr unsigned long max_side = 1UL << 20;

    explicit KEL_AMFToMLTImage(KEL_Manager& manager) : KEL_Utility(manager) {}
    ~KEL_AMFToMLTImage() override = default;
    static KEL_AMFToMLTImage* create(KEL_Manager& manager) {
        return kel_construct<KEL_AMFToMLTImage>(manager);
    }

    // A page owned by the caller, or null.
    KEL_MLTImage* mlt_image(KEL_InputStorage* storage);
    // Builds the page from restored elements; palette, thumbnail and dictionary objects are
    // taken out of the list.
    KEL_MLTImage* mlt_image(const KEL_AMFHeader& header, KEL_AMFObjectVector& objects);

private:
    // The deepest colour type and bit depth of the layers seen so far.
    struct Depth {
        const KEL_ColorType* color;
        unsigned bits;
    };

    bool restore_objects(KEL_InputStorage* storage, KEL_AMFObjectVector& objects);
    bool store_page_attributes(KEL_MLTImage& page, const KEL_AMFHeader& header);
    bool take_side_objects(KEL_MLTImage& page, KEL_AMFObjectVector& objects);
    bool take_thumbnail(KEL_MLTImage& page, const KEL_AMFObject& object);
    bool apply_palette(KEL_AMFObjectVector& objects, unsigned long at);
    bool add_layers(KEL_MLTImage& page, KEL_AMFObjectVector& objects, Depth& depth);
    KEL_MLTNode* layer_node(const KEL_AMFObject& object, const KEL_MLTImage& page, Depth& depth);
    bool set_background(KEL_MLTImage& page, const Depth& depth);
};

}  // namespace kel
