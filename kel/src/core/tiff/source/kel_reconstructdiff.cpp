/*
 * Picks the way horizontal differences are undone: planar data or a single channel goes to the
 * form that adds the byte before, other data to the form that adds the byte one pixel back.
 */
#include "kel/src/core/tiff/public/kel_reconstructdiff.h"

#include "kel/src/framework/base/public/kel_header.h"

namespace kel {

KEL_Engine* KEL_ReconstructDiff::engine(KEL_Engine* previous, bool planar) {
    if (previous == nullptr || previous->header() == nullptr) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_ReconstructDiff::engine()", __FILE__,
                         __LINE__);
        return nullptr;
    }
    if (planar || previous->header()->channels == 1) {
        KEL_ReconstructDiffPlanar form(manager());
        return form.engine(previous);
    }
    KEL_ReconstructDiffChunky form(manager());
    return form.engine(previous);
}

}  // namespace kel
