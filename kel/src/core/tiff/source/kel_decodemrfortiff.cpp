/*
 * Builds the MR decoder for data split into strips by giving decode_engine() the strip list and
 * rows per strip.
 */
#include "kel/src/core/tiff/public/kel_decodemrfortiff.h"

namespace kel {

KEL_Engine* KEL_DecodeMRForTIFF::engine(KEL_Engine* upstream,
                                          const KEL_Vector<unsigned int>& strips,
                                          unsigned int rows_per_strip) {
    return decode_engine(upstream, "KEL_DecodeMRForTIFF::engine()", &strips, rows_per_strip);
}

}  // namespace kel
