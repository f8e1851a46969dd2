#pragma once

#include "kel/src/framework/engine/public/kel_enginecreator.h"
#include "kel/src/qvextension/kvd/public/kel_writekvdoption.h"
#include "kel/src/qvextension/mltimage/public/kel_mltvisitor.h"

namespace kel {

class KEL_Engine;
class KEL_Header;
class KEL_MLTImage;
class KEL_WriteKVDStorage;

// Accepts the layers a KVD page can carry; hidden layers always pass.
class AttributeCheckerForKVD : public KEL_MLTImageObjectVisitor {
public:
    bool visit_masked_image(KEL_MLTMaskedImage* layer, long x, long y) override;
    bool visit_masked_color(KEL_MLTMaskedColor* layer, long x, long y) override;
    bool visit_unmasked_image(KEL_MLTUnmaskedImage* layer, long x, long y) override;
    bool visit_unmasked_color(KEL_MLTUnmaskedColor* layer, long x, long y) override;
};

// Appends the KVD sink over an already coded page (or a layered page), with the chain that
// makes the page's thumbnail at 12.5 pixels per inch of the displayed page.
class KEL_WriteKVDCode : public KEL_EngineCreator {
public:
    struct Size {
        unsigned long width = 0;
        unsigned long height = 0;
    };

    explicit KEL_WriteKVDCode(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_WriteKVDCode() override = default;
    static KEL_WriteKVDCode* create(KEL_Manager& manager) {
        return kel_construct<KEL_WriteKVDCode>(manager);
    }

    virtual KEL_Engine* engine(KEL_MLTImage* image, KEL_WriteKVDStorage* storage,
                               const KEL_WriteKVDOption& option, bool thumbnail);
    virtual KEL_Engine* engine(KEL_Engine* upstream, KEL_WriteKVDStorage* storage,
                               const KEL_WriteKVDOption& option, bool thumbnail);

    // The page's displayed size at 12.5 pixels per inch; 0 in either means no thumbnail.
    static Size thumbnail_size(const KEL_Header& page, const KEL_WriteKVDOption& option);
    // The JPEG decoder's scale (in 256ths) that keeps the decoded page at least the thumbnail.
    static unsigned jpeg_scale_ratio(const KEL_Header& page, Size thumbnail);

private:
    // The thumbnail chain over the second reader; null (the first reader destroyed) on failure.
    KEL_Engine* thumbnail_engine(KEL_Engine* upstream, Size size, KEL_Engine*& page_reader);
    KEL_Engine* decode(KEL_Engine* coded, Size size);
    KEL_Engine* decode_layered(KEL_Engine* coded);
    KEL_Engine* scale(KEL_Engine* decoded, Size size);
};

}  // namespace kel
