/*
 * Lays one image over another through the Overwrite operator, either whole or under a mask. The
 * unmasked call goes straight to its front, which works out the sample type itself. The masked
 * call has to read the base's header first, because the masked front takes the sample type as a
 * template argument.
 */
#include "kel/src/core/operation/public/kel_overwrite.h"

#include "kel/src/core/operation/public/kel_oppixels_templ.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel {

namespace {

constexpr const char* name = "KEL_Overwrite::engine()";

using Overwrite = KEL_PixelOperator::Overwrite;

template <class T>
KEL_Engine* masked(KEL_Manager& manager, KEL_Engine* base, KEL_Engine* operand, KEL_Engine* mask,
                   std::int64_t x, std::int64_t y) {
    return KEL_OpPixelsMasked<Overwrite, T>(manager).engine(base, operand, mask, x, y);
}

}  // namespace

KEL_Engine* KEL_Overwrite::engine(KEL_Engine* base, KEL_Engine* operand, std::int64_t x,
                                  std::int64_t y) {
    return KEL_OpPixelsUnMasked<Overwrite>(manager()).engine(base, operand, x, y);
}

KEL_Engine* KEL_Overwrite::engine(KEL_Engine* base, KEL_Engine* operand, KEL_Engine* mask,
                                  std::int64_t x, std::int64_t y) {
    // Only the base is checked here, as its header is needed to choose the type; a null operand or
    // mask is left to the front.
    const KEL_Header* header = base != nullptr ? base->header() : nullptr;
    if (header == nullptr || header->data_type() == nullptr) {
        manager().status(KEL_ERROR_INVALID_PARAM, name, __FILE__, __LINE__);
        return nullptr;
    }
    KEL_Manager& m = manager();
    if (header->data_type() == KEL_DataType::u_integer_id) {
        switch (header->bits) {
            // For a 1-bit base unsigned char merely names a front that is instantiated;
            // create_engine() then chooses the 1-bit engine from the header.
            case 1:
            case 8:
                return masked<unsigned char>(m, base, operand, mask, x, y);
            case 16:
                return masked<unsigned short>(m, base, operand, mask, x, y);
            case 32:
                return masked<unsigned int>(m, base, operand, mask, x, y);
            default:
                break;
        }
    } else if (header->data_type() == KEL_DataType::s_integer_id) {
        switch (header->bits) {
            case 8:
                return masked<char>(m, base, operand, mask, x, y);
            case 16:
                return masked<short>(m, base, operand, mask, x, y);
            case 32:
                return masked<int>(m, base, operand, mask, x, y);
            default:
                break;
        }
    }
    // Reached by floating bases, by signed 1-bit ones and by integer depths without a case, such
    // as 64.
    m.status(KEL_ERROR_NOT_SUPPORTED, name, __FILE__, __LINE__);
    return nullptr;
}

}  // namespace kel
