#pragma once

#include "kel/src/framework/container/public/kel_vector.h"
#include "kel/src/framework/engine/public/kel_enginecreator.h"

namespace kel {

// Base of the three kernel-type operations: picks the engine for the input's sample size.
class KEL_ErrorDiffusionKernelOperation : public KEL_EngineCreator {
public:
    explicit KEL_ErrorDiffusionKernelOperation(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_ErrorDiffusionKernelOperation() override = default;

protected:
    // kernel is 0, 1 or 2 for types 1, 2 and 3; E is the engine template of the kernel.
    template <template <class> class E>
    KEL_Engine* build_built_in(int kernel, KEL_Engine* previous);
    // taken is the number of weights the kernel reads.
    template <template <class> class E>
    KEL_Engine* build_weighted(int kernel, unsigned int taken, KEL_Engine* previous,
                               const KEL_Vector<unsigned char>& weights);

private:
    // The engine E<T> for the input's bits, or the buffers released; bits_line is the
    // refusal's line.
    template <template <class> class E, class Init>
    KEL_Engine* by_bits(int kernel, unsigned int bits_line, KEL_Engine* previous, Init&& init);
};

}  // namespace kel
