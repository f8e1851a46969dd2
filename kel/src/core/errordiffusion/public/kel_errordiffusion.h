#pragma once

#include "kel/src/framework/container/public/kel_vector.h"
#include "kel/src/framework/engine/public/kel_enginecreator.h"

namespace kel {

// Binarises one channel of unsigned 8- or 16-bit samples by error diffusion with the chosen
// kernel type; an input that is already 1-bit gray comes back unchanged.
class KEL_ErrorDiffusion : public KEL_EngineCreator {
public:
    // 0, 1 and 2 select kernel types 1, 2 and 3.
    enum EDType { type1 = 0, type2 = 1, type3 = 2 };

    explicit KEL_ErrorDiffusion(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_ErrorDiffusion() override = default;

    static KEL_ErrorDiffusion* create(KEL_Manager& manager);

    virtual KEL_Engine* engine(KEL_Engine* previous, EDType kind);
    // weights in 1/256, in the kernel's order.
    virtual KEL_Engine* engine(KEL_Engine* previous, EDType kind,
                               const KEL_Vector<unsigned char>& weights);
};

}  // namespace kel
