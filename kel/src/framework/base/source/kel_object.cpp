/*
 * Passes destruction and dependency calls to the object's manager; the two depend calls differ
 * only in argument order.
 */
#include "kel/src/framework/base/public/kel_object.h"

namespace kel {

bool KEL_Object::destroy() { return manager_.end(this); }

bool KEL_Object::depend_on(const KEL_Object* other) const { return manager_.depend(this, other); }

bool KEL_Object::depend_from(const KEL_Object* other) const { return manager_.depend(other, this); }

}  // namespace kel
