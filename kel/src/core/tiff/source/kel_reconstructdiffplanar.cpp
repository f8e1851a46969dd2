/*
 * Appends to the previous engine the stage that undoes horizontal differences in rows of a single
 * channel.
 */
#include "kel/src/core/tiff/public/kel_reconstructdiff.h"
#include "kel/src/core/tiff/public/kel_reconstructdiffengine.h"

namespace kel {

KEL_Engine* KEL_ReconstructDiffPlanar::engine(KEL_Engine* previous) {
    return append<KEL_ReconstructDiffPlanarEngine>(previous,
                                                   "KEL_ReconstructDiffPlanar::engine()");
}

}  // namespace kel
