/*
 * Appends to the previous engine the stage that undoes horizontal differences in pixels whose
 * channels are interleaved.
 */
#include "kel/src/core/tiff/public/kel_reconstructdiff.h"
#include "kel/src/core/tiff/public/kel_reconstructdiffengine.h"

namespace kel {

KEL_Engine* KEL_ReconstructDiffChunky::engine(KEL_Engine* previous) {
    return append<KEL_ReconstructDiffChunkyEngine>(previous,
                                                   "KEL_ReconstructDiffChunky::engine()");
}

}  // namespace kel
