#pragma once

#include "kel/src/core/jpeg/public/kel_readjpeg.h"

namespace kel {

class KEL_JFIFInfo;

// Decodes a JFIF stream held in an input storage (a device page, a JPEG file).
class KEL_ReadJFIF : public KEL_ReadJPEG {
public:
    explicit KEL_ReadJFIF(KEL_Manager& manager) : KEL_ReadJPEG(manager) {}
    ~KEL_ReadJFIF() override = default;
    static KEL_ReadJFIF* create(KEL_Manager& manager) {
        return kel_construct<KEL_ReadJFIF>(manager);
    }

    using KEL_ReadJPEG::engine;
    KEL_Engine* engine(KEL_InputStorage* storage, ScaleRatio ratio) override;
    // 8-bit gray or YCbCr information already loaded from the storage.
    virtual KEL_Engine* engine(KEL_InputStorage* storage, const KEL_JFIFInfo& info,
                               ScaleRatio ratio);
};

}  // namespace kel
