#pragma once

#include "kel/src/core/jpeg/public/kel_writejpegengine.h"

namespace kel {

class KEL_WriteJFIFOption;

// The storage writer with the APP0 "JFIF" segment at the option's resolution.
class KEL_WriteJFIFEngine : public KEL_WriteJPEGEngine {
public:
    explicit KEL_WriteJFIFEngine(KEL_Manager& manager) : KEL_WriteJPEGEngine(manager) {}
    ~KEL_WriteJFIFEngine() override = default;

    using KEL_WriteJPEGEngine::initiate;
    virtual bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_OutputStorage* storage,
                          const KEL_WriteJFIFOption* option);
    using KEL_WriteJPEGEngine::set_app_marker;
    // The option must be a KEL_WriteJFIFOption.
    bool set_app_marker(const KEL_Header* header, const KEL_WriteJPEGOption* option) override;
    // Gray or YCbCr.
    bool check_src_condition(const KEL_Header* header) const;
};

}  // namespace kel
