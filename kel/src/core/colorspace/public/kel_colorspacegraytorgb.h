#pragma once

#include "kel/src/framework/engine/public/kel_enginecreator.h"
#include "kel/src/framework/engine/public/kel_processengine.h"

namespace kel {

// Copies each gray sample into the three samples of an s_rgb pixel; T is the sample type.
template <class T>
class KEL_ColorSpaceGrayToRGBEngine : public KEL_ProcessLineToLineWSEngine {
public:
    explicit KEL_ColorSpaceGrayToRGBEngine(KEL_Manager& manager)
        : KEL_ProcessLineToLineWSEngine(manager) {}
    ~KEL_ColorSpaceGrayToRGBEngine() override = default;

    using KEL_ProcessLineToLineWSEngine::initiate;
    bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst) override;
    bool process(const unsigned char* src_row, unsigned char* dst_row) override;

    // One raw u_integer gray channel of T's width, no palette.
    bool check_src_condition(const KEL_Header* header) const;
};

extern template class KEL_ColorSpaceGrayToRGBEngine<unsigned char>;
extern template class KEL_ColorSpaceGrayToRGBEngine<unsigned short>;

class KEL_ColorSpaceGrayToRGB : public KEL_EngineCreator {
public:
    explicit KEL_ColorSpaceGrayToRGB(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_ColorSpaceGrayToRGB() override = default;

    // The gray image as s_rgb; previous itself when it is s_rgb already; null when refused.
    virtual KEL_Engine* engine(KEL_Engine* previous);
};

}  // namespace kel
