#pragma once

#include "kel/src/core/ccitt/public/kel_decodemh.h"

namespace kel {

// The MH decoder over the strips of a TIFF page: the page's strip byte counts and rows per
// strip let one decoder run over all strips stored back to back.
class KEL_DecodeMHForTIFF : public KEL_DecodeMH {
public:
    KEL_DecodeMHForTIFF(KEL_Manager& manager, const Option& option)
        : KEL_DecodeMH(manager, option) {}
    ~KEL_DecodeMHForTIFF() override = default;

    using KEL_DecodeMH::engine;
    virtual KEL_Engine* engine(KEL_Engine* upstream, const KEL_Vector<unsigned int>& strips,
                               unsigned int rows_per_strip);
};

}  // namespace kel
