#pragma once

#include "kel/src/core/filter/public/kel_kernel.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/framework/engine/public/kel_enginecreator.h"
#include "kel/src/framework/utility/public/kel_fixedreal.h"

namespace kel {

// What the general and the symmetric convolution operations share: the fixed-point copy of a
// kernel and the choice of engine member by data type, bits and arithmetic.
class KEL_ConvolutionCreator : public KEL_EngineCreator {
public:
    explicit KEL_ConvolutionCreator(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_ConvolutionCreator() override = default;

protected:
    // The attributes of source and each coefficient x 2^24 truncated toward zero. A
    // coefficient with no 64-bit value (not finite, or out of range) records
    // KEL_ERROR_INVALID_PARAM under name; false then and when memory is short.
    bool convert_kernel(const KEL_Kernel<double>& source,
                        KEL_Kernel<KEL_FixedRealImpl<long, 24ul>>& target, const char* name) const;

    // Builds Engine<Real, Pixel> for the previous engine's stream. With strict_types a data
    // type the members cannot filter is refused here (KEL_ERROR_NOT_SUPPORTED under name);
    // otherwise it goes to a floating member, whose initiation refuses it.
    template <template <class, class> class Engine>
    KEL_Engine* build_engine(KEL_Engine* previous, const KEL_Kernel<double>& kernel, bool absolute,
                             bool use_fixed, bool strict_types, const char* name);

private:
    template <template <class, class> class Engine, class Real>
    KEL_Engine* by_bits(bool wide_pixels, bool floating, KEL_Engine* previous,
                        KEL_SrcBuffer* reader, KEL_DstBuffer* dst, const KEL_Kernel<Real>& kernel,
                        bool absolute);
};

}  // namespace kel
