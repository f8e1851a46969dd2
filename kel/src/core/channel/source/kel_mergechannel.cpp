/*
 * Picks the merger for a list of single inputs from the bit depth of the first one: 1-bit samples
 * go to the bit merger, other depths to the 8xN-bit one.
 */
#include "kel/src/core/channel/public/kel_mergechannel.h"

#include "kel/src/core/channel/public/kel_mergechannel1bit.h"
#include "kel/src/core/channel/public/kel_mergechannel8xnbits.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_engine.h"

namespace kel {

KEL_Engine* KEL_MergeChannel::engine(const KEL_Vector<KEL_Engine*>& inputs,
                                     const KEL_ColorType* color) {
    const KEL_Header* first =
        !inputs.empty() && inputs[0] != nullptr ? inputs[0]->header() : nullptr;
    if (first == nullptr) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_MergeChannel::engine()", __FILE__, __LINE__);
        return nullptr;
    }
    // There is nothing to merge, so the input itself is returned and color is not used.
    if (inputs.size() == 1) {
        return inputs[0];
    }
    if (first->bits == 1) {
        return KEL_MergeChannel1bit(manager()).engine(inputs, color);
    }
    return KEL_MergeChannel8xNbits(manager()).engine(inputs, color);
}

}  // namespace kel
