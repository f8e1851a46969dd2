#pragma once

#include "kel/src/framework/container/public/kel_vector.h"

namespace kel {
class KEL_Engine;
class KEL_Header;
class KEL_SrcBuffer;
}  // namespace kel

namespace kel::channel {

// The header and a new reader of every input, in input order. On a missing header or reader,
// or a vector that cannot grow, every reader taken is destroyed and false is returned.
bool take_inputs(const KEL_Vector<KEL_Engine*>& inputs, KEL_Vector<const KEL_Header*>& headers,
                 KEL_Vector<KEL_SrcBuffer*>& readers);

// Whether any input is null.
bool any_null(const KEL_Vector<KEL_Engine*>& inputs);

}  // namespace kel::channel
