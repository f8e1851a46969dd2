#pragma once

#include "kel/src/framework/container/public/kel_vector.h"
#include "kel/src/framework/engine/public/kel_enginecreator.h"

namespace kel {

class KEL_Header;

// Joins two or more raw streams of one width and sample layout vertically: every row of the
// first input, then every row of the second, and so on.
class KEL_AlignY : public KEL_EngineCreator {
public:
    explicit KEL_AlignY(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_AlignY() override = default;
    static KEL_AlignY* create(KEL_Manager& manager) { return kel_construct<KEL_AlignY>(manager); }

    // The joined stream, the input itself for a single input, or null.
    virtual KEL_Engine* engine(const KEL_Vector<KEL_Engine*>& inputs);

    // A reader and the header of every input, in order; false (the reader just taken
    // destroyed) when an input is null or gives no reader or header. The joins of other
    // line forms collect their inputs with it too.
    static bool take_inputs(const KEL_Vector<KEL_Engine*>& inputs,
                            KEL_Vector<const KEL_Header*>& headers,
                            KEL_Vector<KEL_SrcBuffer*>& readers);
};

}  // namespace kel
