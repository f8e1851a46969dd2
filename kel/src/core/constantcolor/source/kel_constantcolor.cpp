/*
 * Forwards each one-colour request to KEL_ConstantColorRaw unchanged, keeping the element type so
 * that the matching overload there checks and narrows the colour.
 */
#include "kel/src/core/constantcolor/public/kel_constantcolor.h"

#include "kel/src/core/constantcolor/public/kel_constantcolorraw.h"

namespace kel {

KEL_ConstantColor* KEL_ConstantColor::create(KEL_Manager& manager) {
    return kel_construct<KEL_ConstantColor>(manager);
}

// The raw operation is a temporary that ends with this statement, while the returned engine lives
// on. A refusal comes back as null, with the status set below this layer.
KEL_Engine* KEL_ConstantColor::engine(const KEL_Header& header, const KEL_Vector<int>& color) {
    return KEL_ConstantColorRaw(manager()).engine(header, color);
}

KEL_Engine* KEL_ConstantColor::engine(const KEL_Header& header,
                                      const KEL_Vector<unsigned int>& color) {
    return KEL_ConstantColorRaw(manager()).engine(header, color);
}

KEL_Engine* KEL_ConstantColor::engine(const KEL_Header& header, const KEL_Vector<float>& color) {
    return KEL_ConstantColorRaw(manager()).engine(header, color);
}

KEL_Engine* KEL_ConstantColor::engine(const KEL_Header& header, const KEL_Vector<double>& color) {
    return KEL_ConstantColorRaw(manager()).engine(header, color);
}

}  // namespace kel
