#pragma once

#include "kel/src/core/crop/public/kel_singleinputcreator.h"
#include "kel/src/framework/container/public/kel_vector.h"

namespace kel {

// The frame of whole-byte samples: builds the engine instance for the colour's value type
// and the input's bits.
class KEL_PaintFrame8xNBits : public KEL_SingleInputCreator {
public:
    explicit KEL_PaintFrame8xNBits(KEL_Manager& manager) : KEL_SingleInputCreator(manager) {}
    ~KEL_PaintFrame8xNBits() override = default;

    virtual KEL_Engine* engine(KEL_Engine* input, unsigned long top, unsigned long bottom,
                               unsigned long left, unsigned long right,
                               const KEL_Vector<int>& color);
    virtual KEL_Engine* engine(KEL_Engine* input, unsigned long top, unsigned long bottom,
                               unsigned long left, unsigned long right,
                               const KEL_Vector<unsigned int>& color);
    virtual KEL_Engine* engine(KEL_Engine* input, unsigned long top, unsigned long bottom,
                               unsigned long left, unsigned long right,
                               const KEL_Vector<float>& color);
    virtual KEL_Engine* engine(KEL_Engine* input, unsigned long top, unsigned long bottom,
                               unsigned long left, unsigned long right,
                               const KEL_Vector<double>& color);

private:
    // The instance for an integer colour V: P8, P16 or P32 by the input's bits.
    template <class V, class P8, class P16, class P32>
    KEL_Engine* by_bits(KEL_Engine* input, unsigned long top, unsigned long bottom,
                        unsigned long left, unsigned long right, const KEL_Vector<V>& color);
    // The instance of the given types, once the input is known to be there.
    template <class V, class P>
    KEL_Engine* typed(KEL_Engine* input, unsigned long top, unsigned long bottom,
                      unsigned long left, unsigned long right, const KEL_Vector<V>& color);
};

}  // namespace kel
