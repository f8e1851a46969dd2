/*
 * Gives each encode type one shared instance, an accessor returning its address, and a lookup by
 * numeric index. Instances and table expand from the same KEL_ENCODE_TYPES list, so the two cannot
 * drift apart.
 */
#include "kel/src/framework/base/public/kel_encodetype.h"

namespace kel {

#define KEL_DEFINE_ENCODE_TYPE(type, type_index)                    \
    const KEL_EncodeType_##type KEL_EncodeType_##type::instance_{}; \
    const KEL_EncodeType* KEL_EncodeType::type() { return &KEL_EncodeType_##type::instance_; }
KEL_ENCODE_TYPES(KEL_DEFINE_ENCODE_TYPE)
#undef KEL_DEFINE_ENCODE_TYPE

namespace {
#define KEL_LIST_ENCODE_TYPE(type, type_index) &KEL_EncodeType_##type::instance_,
const KEL_EncodeType* const kEncodeTypes[] = {KEL_ENCODE_TYPES(KEL_LIST_ENCODE_TYPE)};
#undef KEL_LIST_ENCODE_TYPE
}  // namespace

const KEL_EncodeType* KEL_EncodeType::index(unsigned int value) {
    for (const KEL_EncodeType* type : kEncodeTypes) {
        if (type->index() == value) {
            return type;
        }
    }
    // An index that no entry carries falls back to unknown().
    return unknown();
}

}  // namespace kel
