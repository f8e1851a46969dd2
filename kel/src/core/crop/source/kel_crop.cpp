#include "kel/src/core/crop/public/kel_crop.h"

#include <algorithm>

#include "kel/src/core/crop/public/kel_cropheight.h"
#include "kel/src/core/crop/public/kel_cropqvrle.h"
#include "kel/src/core/crop/public/kel_cropwidth.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_engine.h"

namespace kel {

namespace {

constexpr unsigned long max_u32 = 0xFFFFFFFFul;

}  // namespace

KEL_Engine* KEL_Crop::engine(KEL_Engine* input, unsigned long x, unsigned long y,
                             unsigned long width, unsigned long height) {
    static const char* const name = "KEL_Crop::engine()";
    if (input == nullptr || input->header() == nullptr) {
        manager().status(KEL_ERROR_INVALID_PARAM, name, __FILE__, __LINE__);
        return nullptr;
    }
    if (input->header()->encode_type() != KEL_EncodeType::qv_rle()) {
        // Rows first: the width crop then sees only the kept rows.
        KEL_Engine* rows = KEL_CropHeight(manager()).engine(input, y, height);
        return KEL_CropWidth(manager()).engine(rows, x, width);
    }
    if (x > max_u32 || y > max_u32) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, name, __FILE__, __LINE__);
        return nullptr;
    }
    // A size past 32 bits reaches beyond any run-length image, so it is clipped like one
    // that just reaches the edge instead of losing its high bits.
    return KEL_CropQVRLE(manager()).engine(input, static_cast<unsigned int>(x),
                                           static_cast<unsigned int>(y),
                                           static_cast<unsigned int>(std::min(width, max_u32)),
                                           static_cast<unsigned int>(std::min(height, max_u32)));
}

}  // namespace kel
