#pragma once

#include "kel/src/framework/container/public/kel_vector.h"
#include "kel/src/framework/engine/public/kel_enginecreator.h"

namespace kel {

// Paints a frame over the border of a raw stream: the first top and last bottom rows and the
// first left and last right columns of the others take the colour, one value per channel.
class KEL_PaintFrame : public KEL_EngineCreator {
public:
    explicit KEL_PaintFrame(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_PaintFrame() override = default;
    static KEL_PaintFrame* create(KEL_Manager& manager) {
        return kel_construct<KEL_PaintFrame>(manager);
    }

    // The painted stream, the input itself when every width is 0, or null.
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

    bool is_bypass(unsigned long top, unsigned long bottom, unsigned long left,
                   unsigned long right) const;
};

}  // namespace kel
