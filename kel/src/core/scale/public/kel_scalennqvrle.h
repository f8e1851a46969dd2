#pragma once

#include "kel/src/core/scale/public/kel_scale.h"

namespace kel {

// Nearest-neighbour resizing of run-length lines without expanding them to bits.
class KEL_ScaleNNQVRLE : public KEL_Scale {
public:
    explicit KEL_ScaleNNQVRLE(KEL_Manager& manager) : KEL_Scale(manager) {}
    ~KEL_ScaleNNQVRLE() override = default;
    static KEL_ScaleNNQVRLE* create(KEL_Manager& manager) {
        return kel_construct<KEL_ScaleNNQVRLE>(manager);
    }

    using KEL_Scale::engine;
    KEL_Engine* engine(KEL_Engine* src, unsigned long width, unsigned long height) override;
};

}  // namespace kel
