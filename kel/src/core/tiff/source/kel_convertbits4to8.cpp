/*
 * Appends to the previous engine the one that widens raw 4-bit samples to 8 bits.
 */
#include "kel/src/core/tiff/public/kel_convertbits4to8.h"

#include "kel/src/core/tiff/public/kel_convertbits4to8engine.h"

namespace kel {

KEL_Engine* KEL_ConvertBits4To8::engine(KEL_Engine* previous) {
    return append<KEL_ConvertBits4To8Engine>(previous, "KEL_ConvertBits4To8::engine()");
}

}  // namespace kel
