#pragma once

#include <cstdint>

#include "kel/src/framework/engine/public/kel_storageengine.h"
#include "kel/src/qvextension/amf/public/kel_amfdef.h"
#include "kel/src/qvextension/amf/public/kel_writeamfoption.h"
#include "kel/src/qvextension/mltimage/public/kel_mltimage.h"

namespace kel {

// Writes one layered page as a stream in its first step: header, one object per visible
// layer (root first) and the trailer. Owns the page once it is registered with the job
// (take_image()), so that a failed registration leaves the page with the caller.
class KEL_WriteAMFEngine : public KEL_StorageOutputEngine, private KEL_MLTImage::ObjectVisitor {
public:
    explicit KEL_WriteAMFEngine(KEL_Manager& manager) : KEL_StorageOutputEngine(manager) {}
    ~KEL_WriteAMFEngine() override = default;

    bool terminate() override;
    bool execute() override;
    using KEL_StorageOutputEngine::initiate;
    virtual bool initiate(KEL_MLTImage* image, KEL_OutputStorage* storage,
                          const KEL_WriteAMFOption& option);

    bool check_src_condition(const KEL_MLTImage& image) const;
    // From now on the engine destroys the page when it ends.
    void take_image() { owns_image_ = true; }

private:
    bool visit_masked_image(KEL_MLTMaskedImage* layer, long x, long y) override;
    bool visit_masked_color(KEL_MLTMaskedColor* layer, long x, long y) override;
    bool visit_unmasked_image(KEL_MLTUnmaskedImage* layer, long x, long y) override;
    bool visit_unmasked_color(KEL_MLTUnmaskedColor* layer, long x, long y) override;

    bool write_header();
    bool write_object(KEL_AMFDef::Type type, KEL_Engine* source, const KEL_MLTData::Region& region,
                      KEL_AMFDef::ColorSpace color_space,
                      const KEL_Vector<unsigned int>* components);
    bool write_color(KEL_AMFDef::Type type, KEL_Engine* mask, const KEL_MLTUnmaskedColor& layer,
                     long x, long y);

    KEL_MLTImage* image_ = nullptr;
    KEL_OutputStorage* storage_ = nullptr;
    KEL_WriteAMFOption option_;
    std::uint32_t count_ = 0;
    bool owns_image_ = false;
};

}  // namespace kel
