/*
 * Gives each colour type one shared instance, an accessor returning its address, and a lookup by
 * numeric index. Instances and table expand from the same KEL_COLOR_TYPES list, so the two cannot
 * drift apart.
 */
#include "kel/src/framework/base/public/kel_colortype.h"

namespace kel {

#define KEL_DEFINE_COLOR_TYPE(type, type_index, type_channels)    \
    const KEL_ColorType_##type KEL_ColorType_##type::instance_{}; \
    const KEL_ColorType* KEL_ColorType::type() { return &KEL_ColorType_##type::instance_; }
KEL_COLOR_TYPES(KEL_DEFINE_COLOR_TYPE)
#undef KEL_DEFINE_COLOR_TYPE

namespace {
#define KEL_LIST_COLOR_TYPE(type, type_index, type_channels) &KEL_ColorType_##type::instance_,
const KEL_ColorType* const kColorTypes[] = {KEL_COLOR_TYPES(KEL_LIST_COLOR_TYPE)};
#undef KEL_LIST_COLOR_TYPE
}  // namespace

const KEL_ColorType* KEL_ColorType::index(unsigned int value) {
    for (const KEL_ColorType* type : kColorTypes) {
        if (type->index() == value) {
            return type;
        }
    }
    // An index that no entry carries falls back to unknown().
    return unknown();
}

}  // namespace kel
