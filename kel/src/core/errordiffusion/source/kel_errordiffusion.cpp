/*
 * Entry point for the three kernel types: both overloads refuse a missing input, hand 1-bit gray
 * straight back and otherwise forward to the matching operation, which picks an engine by sample
 * size. The checks run in that order, so 1-bit gray succeeds even with an unknown kind or unusable
 * weights. The overloads differ in the refusal site they record and in the weights they pass on.
 */
#include "kel/src/core/errordiffusion/public/kel_errordiffusion.h"

#include "kel/src/core/errordiffusion/public/kel_errordiffusiontype1.h"
#include "kel/src/core/errordiffusion/public/kel_errordiffusiontype2.h"
#include "kel/src/core/errordiffusion/public/kel_errordiffusiontype3.h"
#include "kel/src/core/errordiffusion/source/kel_errordiffusionstatus.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_engine.h"

namespace kel {

namespace {

namespace es = errordiffusion_status;

bool is_one_bit_gray(const KEL_Header& header) { return header.bits == 1 && header.channels == 1; }

// Calls the kernel-type operation of kind with args; null for an unknown kind.
template <class... Args>
KEL_Engine* dispatch(KEL_Manager& manager, KEL_ErrorDiffusion::EDType kind, KEL_Engine* previous,
                     const Args&... args) {
    // An empty pack selects the built-in overload, a weight vector the weighted one. The operation
    // is a temporary that is gone once the engine pointer is returned.
    switch (kind) {
        case KEL_ErrorDiffusion::type1:
            return KEL_ErrorDiffusionType1(manager).engine(previous, args...);
        case KEL_ErrorDiffusion::type2:
            return KEL_ErrorDiffusionType2(manager).engine(previous, args...);
        case KEL_ErrorDiffusion::type3:
            return KEL_ErrorDiffusionType3(manager).engine(previous, args...);
    }
    // A value outside the enumerators ends here with nothing recorded, so the caller sees null
    // without an error status.
    return nullptr;
}

}  // namespace

KEL_ErrorDiffusion* KEL_ErrorDiffusion::create(KEL_Manager& manager) {
    return kel_construct<KEL_ErrorDiffusion>(manager);
}

KEL_Engine* KEL_ErrorDiffusion::engine(KEL_Engine* previous, EDType kind) {
    if (previous == nullptr || previous->header() == nullptr) {
        es::front.record(manager(), KEL_ERROR_INVALID_PARAM, es::front_no_input);
        return nullptr;
    }
    if (is_one_bit_gray(*previous->header())) {
        return previous;
    }
    return dispatch(manager(), kind, previous);
}

KEL_Engine* KEL_ErrorDiffusion::engine(KEL_Engine* previous, EDType kind,
                                       const KEL_Vector<unsigned char>& weights) {
    if (previous == nullptr || previous->header() == nullptr) {
        es::front.record(manager(), KEL_ERROR_INVALID_PARAM, es::front_weights_no_input);
        return nullptr;
    }
    if (is_one_bit_gray(*previous->header())) {
        return previous;
    }
    return dispatch(manager(), kind, previous, weights);
}

}  // namespace kel
