/*
 * Picks the engine for a cut in columns. The full width returns the input itself, samples of more
 * than one bit go to the whole-byte engine, and 1-bit samples are divided by whether the first
 * kept bit starts a byte.
 */
#include "kel/src/core/crop/public/kel_cropwidth.h"

#include "kel/src/core/crop/public/kel_cropwidth1bitbs.h"
#include "kel/src/core/crop/public/kel_cropwidth1bitis.h"
#include "kel/src/core/crop/public/kel_cropwidth8xnbits.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_engine.h"

namespace kel {

KEL_Engine* KEL_CropWidth::engine(KEL_Engine* input, unsigned long x, unsigned long width) {
    if (input == nullptr || input->header() == nullptr) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_CropWidth::engine()", __FILE__, __LINE__);
        return nullptr;
    }
    const KEL_Header& header = *input->header();
    if (x == 0 && width >= header.width) {
        return input;
    }
    if (header.bits != 1) {
        return KEL_CropWidth8xNBits(manager()).engine(input, x, width);
    }
    // x * channels wraps only for an x far beyond any row, which the engine refuses anyway.
    if (x * header.channels % 8 != 0) {
        // With one channel, x 12 leaves 4 and needs shifting; x 16 leaves 0 and takes the byte
        // copy below.
        return KEL_CropWidth1BitIS(manager()).engine(input, x, width);
    }
    return KEL_CropWidth1BitBS(manager()).engine(input, x, width);
}

}  // namespace kel
