#pragma once

#include "kel/src/framework/io/public/kel_pointer.h"

namespace kel {

// A stream or storage in front of another one of the same interface (the inner object),
// made by the specialisations over KEL_Pointer<interface>.
template <class P>
class KEL_Decorator;

}  // namespace kel
