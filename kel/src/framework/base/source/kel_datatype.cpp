/*
 * Holds the single instance of each sample data type, the public ids pointing at them, and the
 * lookup from a numeric index to an id. Since each type has one instance, comparing ids compares
 * types.
 */
#include "kel/src/framework/base/public/kel_datatype.h"

#include <initializer_list>

namespace kel {

const KEL_DataType_u_integer KEL_DataType_u_integer::instance_{};
const KEL_DataType_s_integer KEL_DataType_s_integer::instance_{};
const KEL_DataType_floating KEL_DataType_floating::instance_{};
const KEL_DataType_unknown KEL_DataType_unknown::instance_{};

const KEL_DataType* const KEL_DataType::u_integer_id = &KEL_DataType_u_integer::instance_;
const KEL_DataType* const KEL_DataType::s_integer_id = &KEL_DataType_s_integer::instance_;
const KEL_DataType* const KEL_DataType::floating_id = &KEL_DataType_floating::instance_;
const KEL_DataType* const KEL_DataType::unknown_id = &KEL_DataType_unknown::instance_;

const KEL_DataType* KEL_DataType::index(unsigned int value) {
    for (const KEL_DataType* type : {u_integer_id, s_integer_id, floating_id, unknown_id}) {
        if (type->index() == value) {
            return type;
        }
    }
    // An index that matches none of the four gives unknown_id, so the result is never null.
    return unknown_id;
}

}  // namespace kel
