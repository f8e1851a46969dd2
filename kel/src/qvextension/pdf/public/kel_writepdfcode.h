#pragma once

#include "kel/src/framework/engine/public/kel_enginecreator.h"
#include "kel/src/qvextension/mltimage/public/kel_mltvisitor.h"
#include "kel/src/qvextension/pdf/public/kel_writepdfoption.h"

namespace kel {

class KEL_Engine;
class KEL_MLTImage;
class KEL_WritePDFStorage;
class KEL_WritePDFStorageImplLinear;

// Accepts the layers a PDF page can carry; hidden layers always pass.
class AttributeChecker : public KEL_MLTImageObjectVisitor {
public:
    bool visit_masked_image(KEL_MLTMaskedImage* layer, long x, long y) override;
    bool visit_masked_color(KEL_MLTMaskedColor* layer, long x, long y) override;
    bool visit_unmasked_image(KEL_MLTUnmaskedImage* layer, long x, long y) override;
    bool visit_unmasked_color(KEL_MLTUnmaskedColor* layer, long x, long y) override;
};

// Appends the PDF sink over an already coded page (or a layered page) for one storage.
class KEL_WritePDFCode : public KEL_EngineCreator {
public:
    explicit KEL_WritePDFCode(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_WritePDFCode() override = default;
    static KEL_WritePDFCode* create(KEL_Manager& manager) {
        return kel_construct<KEL_WritePDFCode>(manager);
    }

    virtual KEL_Engine* engine(KEL_MLTImage* image, KEL_WritePDFStorage* storage,
                               const KEL_PDFAttributes& attributes);
    virtual KEL_Engine* engine(KEL_Engine* upstream, KEL_WritePDFStorage* storage,
                               const KEL_PDFAttributes& attributes);

private:
    // The reader of a layered page of a linearized file, its layers counted on the way.
    KEL_Engine* count_layers(KEL_Engine* upstream, KEL_WritePDFStorageImplLinear& storage);
};

}  // namespace kel
