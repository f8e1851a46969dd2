#pragma once

#include "kel/src/core/ccitt/public/kel_decodemr.h"

namespace kel {

// The MR decoder over the strips of a TIFF page: the page's strip byte counts and rows per
// strip let one decoder run over all strips stored back to back.
class KEL_DecodeMRForTIFF : public KEL_DecodeMR {
public:
    KEL_DecodeMRForTIFF(KEL_Manager& manager, const Option& option)
        : KEL_DecodeMR(manager, option) {}
    ~KEL_DecodeMRForTIFF() override = default;

    using KEL_DecodeMR::engine;
    virtual KEL_Engine* engine(KEL_Engine* upstream, const KEL_Vector<unsigned int>& strips,
                               unsigned int rows_per_strip);
};

}  // namespace kel
