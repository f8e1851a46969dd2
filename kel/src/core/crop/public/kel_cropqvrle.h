#pragma once

#include "kel/src/core/crop/public/kel_singleinputcreator.h"

namespace kel {

// The crop of run-length ("qv_rle") lines: runs are clipped and shifted, never expanded.
class KEL_CropQVRLE : public KEL_SingleInputCreator {
public:
    explicit KEL_CropQVRLE(KEL_Manager& manager) : KEL_SingleInputCreator(manager) {}
    ~KEL_CropQVRLE() override = default;
    static KEL_CropQVRLE* create(KEL_Manager& manager) {
        return kel_construct<KEL_CropQVRLE>(manager);
    }

    virtual KEL_Engine* engine(KEL_Engine* input, unsigned int x, unsigned int y,
                               unsigned int width, unsigned int height);
};

}  // namespace kel
